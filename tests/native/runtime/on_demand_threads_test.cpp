#include "platform/runtime/on_demand_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/native/support/eventually.hpp"

namespace vexo::platform {
namespace {

using namespace std::chrono_literals;
using vexo::testing::eventually;

// This test program runs no other threads but its main one, so the rest of the count is theirs.
std::size_t threads_of_this_process() {
  auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

TEST(OnDemandThreadsTest, JobsOneAfterAnotherShareAnIdleThread) {
  OnDemandThreads threads(10s);
  std::vector<std::thread::id> ran_on;
  for (int i = 0; i < 5; ++i) {
    std::promise<std::thread::id> where;
    threads.run([&] { where.set_value(std::this_thread::get_id()); });
    ran_on.push_back(where.get_future().get());
    ASSERT_TRUE(eventually([&] { return threads.idle_threads() == 1; }));
  }
  EXPECT_EQ(ran_on, std::vector<std::thread::id>(5, ran_on.front()));
}

TEST(OnDemandThreadsTest, EveryJobRunsAtOnceAndIdleThreadsEnd) {
  // Threads of an earlier test may still be on their way out.
  ASSERT_TRUE(eventually([] { return threads_of_this_process() == 1; }));
  OnDemandThreads threads(50ms);
  constexpr int kJobs = 12;
  std::atomic<int> running{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  for (int i = 0; i < kJobs; ++i)
    threads.run([&] {
      ++running;
      released.wait();
      --running;
    });
  // Every job holds its thread until all have started: only threads of their own let that happen.
  ASSERT_TRUE(eventually([&] { return running == kJobs; }));
  EXPECT_EQ(threads_of_this_process(), 1u + kJobs);
  release.set_value();
  EXPECT_TRUE(eventually([] { return threads_of_this_process() == 1; }));
}

TEST(OnDemandThreadsTest, StopWaitsForTheJobsTakenAndRefusesMore) {
  std::atomic<int> finished{0};
  OnDemandThreads threads(10s);
  for (int i = 0; i < 3; ++i)
    threads.run([&] {
      std::this_thread::sleep_for(100ms);
      ++finished;
    });
  threads.stop();
  EXPECT_EQ(finished, 3);
  EXPECT_THROW(threads.run([] {}), std::system_error);
}

}  // namespace
}  // namespace vexo::platform
