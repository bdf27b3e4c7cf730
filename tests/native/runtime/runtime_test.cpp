/*
 * Checks platform::Runtime. Its io workers run spawned coroutines, run_blocking moves a call onto
 * the blocking pool and resumes the awaiting task on a worker, and run_on_own_thread gives each
 * call a thread of its own. Exceptions thrown by this work reach the awaiting coroutine with their
 * message. The test thread blocks on futures or promises, and the last tests show that stopping
 * waits for own-thread work and can be repeated.
 */
#include "platform/runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

namespace vexo::platform {
namespace {

using namespace std::chrono_literals;

// Throws when the task is not done within 10 seconds, so a hang fails the test instead of blocking
// forever in get().
template <class T>
T finish(Runtime& runtime, asio::awaitable<T> task) {
  auto future = asio::co_spawn(runtime.io(), std::move(task), asio::use_future);
  if (future.wait_for(10s) != std::future_status::ready) throw std::runtime_error("task did not finish");
  return future.get();
}

// Filled in by the task from inside the blocking call and after it resumes, then returned through
// the future for checking.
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
      // The int return type gives run_blocking a result type even though the body only throws.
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
    // Blocks this worker for up to 10 seconds; with two workers, the second task can still run and
    // fulfil the promise.
    first_saw_second.set_value(second_seen.wait_for(10s) == std::future_status::ready);
    co_return;
  });
  runtime.spawn([&]() -> asio::awaitable<void> {
    second_started.set_value();
    co_return;
  });
  EXPECT_TRUE(first_saw_second.get_future().get());
}

TEST(RuntimeTest, CallsOnOwnThreadsRunAllAtOnceBesideTheBlockingPool) {
  Runtime runtime(1, 1);
  constexpr int kCalls = 16;  // far more than the pool and the workers
  std::atomic<int> running{0};
  std::promise<void> all_running;
  auto released = all_running.get_future().share();
  // Returns only once every call has started: only threads of their own let that happen.
  auto work = [&](int i) {
    return [&, i] {
      // The last call to start releases them all; if any call never gets a thread, the others give
      // up after 10 seconds and return -1, which fails the checks.
      if (++running == kCalls) all_running.set_value();
      return released.wait_for(10s) == std::future_status::ready ? i : -1;
    };
  };
  std::vector<std::future<int>> calls;
  for (int i = 0; i < kCalls; ++i)
    calls.push_back(asio::co_spawn(runtime.io(), runtime.run_on_own_thread(work(i)), asio::use_future));
  // Meanwhile the blocking pool answers at once.
  auto blocking = [&]() -> asio::awaitable<int> { co_return co_await runtime.run_blocking([] { return 7; }); };
  // Answers while all 16 own-thread calls are still blocked, so those calls hold no pool thread.
  EXPECT_EQ(finish(runtime, blocking()), 7);
  // Each future must carry its own index, so every result reaches the caller that asked for it.
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(calls[i].get(), i);
}

TEST(RuntimeTest, AFailureOnAnOwnThreadReachesTheTask) {
  Runtime runtime(1, 1);
  auto task = [&]() -> asio::awaitable<std::string> {
    try {
      co_await runtime.run_on_own_thread([]() -> int { throw std::runtime_error("statement failed"); });
    } catch (const std::exception& e) {
      co_return e.what();
    }
    co_return "no failure";
  };
  EXPECT_EQ(finish(runtime, task()), "statement failed");
}

TEST(RuntimeTest, StopWaitsForOwnThreadsToFinish) {
  std::atomic<bool> finished{false};
  {
    // Destroyed at the closing brace after the job has started, so finished is only true if the
    // destructor waits out the 200 ms sleep.
    Runtime runtime(1, 1);
    std::promise<void> started;
    runtime.spawn([&]() -> asio::awaitable<void> {
      co_await runtime.run_on_own_thread([&] {
        started.set_value();
        std::this_thread::sleep_for(200ms);
        finished = true;
        return 0;
      });
    });
    // Makes sure the own thread is running before the runtime goes out of scope.
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

// Passes as long as a repeated stop neither hangs nor throws.
TEST(RuntimeTest, StoppingTwiceReturns) {
  Runtime runtime(2, 2);
  runtime.stop();
  runtime.stop();  // and once more from the destructor
}

}  // namespace
}  // namespace vexo::platform
