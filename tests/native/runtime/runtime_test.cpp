#include "platform/runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

namespace vexo::platform {
namespace {

using namespace std::chrono_literals;

template <class T>
T finish(Runtime& runtime, asio::awaitable<T> task) {
  auto future = asio::co_spawn(runtime.io(), std::move(task), asio::use_future);
  if (future.wait_for(10s) != std::future_status::ready) throw std::runtime_error("task did not finish");
  return future.get();
}

struct Where {
  bool work_on_pool = false;
  bool resumed_on_worker = false;
  int value = 0;
};

TEST(RuntimeTest, BlockingWorkRunsOnThePoolAndTheTaskResumesOnAWorker) {
  Runtime runtime(2, 2);
  auto task = [&]() -> asio::awaitable<Where> {
    Where where;
    where.value = co_await runtime.run_blocking([&] {
      where.work_on_pool = runtime.blocking_pool().get_executor().running_in_this_thread();
      return 42;
    });
    where.resumed_on_worker = runtime.io().get_executor().running_in_this_thread();
    co_return where;
  };
  Where where = finish(runtime, task());
  EXPECT_TRUE(where.work_on_pool);
  EXPECT_TRUE(where.resumed_on_worker);
  EXPECT_EQ(where.value, 42);
}

TEST(RuntimeTest, BlockingWorkFailureReachesTheTaskWithItsText) {
  Runtime runtime(1, 1);
  auto task = [&]() -> asio::awaitable<std::string> {
    try {
      co_await runtime.run_blocking([]() -> int { throw std::runtime_error("disk unplugged"); });
    } catch (const std::exception& e) {
      co_return e.what();
    }
    co_return "no failure";
  };
  EXPECT_EQ(finish(runtime, task()), "disk unplugged");
}

TEST(RuntimeTest, SpawnedTasksRunConcurrentlyOnTheWorkers) {
  Runtime runtime(2, 1);
  std::promise<void> second_started;
  auto second_seen = second_started.get_future().share();
  std::promise<bool> first_saw_second;
  // The first task keeps its worker busy until the second one runs: only a second worker lets it.
  runtime.spawn([&]() -> asio::awaitable<void> {
    first_saw_second.set_value(second_seen.wait_for(10s) == std::future_status::ready);
    co_return;
  });
  runtime.spawn([&]() -> asio::awaitable<void> {
    second_started.set_value();
    co_return;
  });
  EXPECT_TRUE(first_saw_second.get_future().get());
}

TEST(RuntimeTest, StoppingTwiceReturns) {
  Runtime runtime(2, 2);
  runtime.stop();
  runtime.stop();  // and once more from the destructor
}

}  // namespace
}  // namespace vexo::platform
