/*
 * Checks AsyncRwLock, a coroutine reader-writer lock whose value is reached through guards. Most
 * tests run tasks on a single io_context. The tasks record entries and exits in a Journal, and the
 * tests then compare the order of admissions and check which holds overlapped. Other tests show
 * four things: a woken waiter resumes on its own executor, a moved guard keeps the lock until its
 * last owner is gone, a lock handed to a task whose io_context is destroyed becomes free again,
 * and many tasks on a multi-threaded Runtime neither overlap writers nor lose updates.
 */
#include "platform/runtime/rw_lock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include "platform/runtime/runtime.hpp"
#include "tests/native/support/eventually.hpp"

namespace vexo::platform {
namespace {

using namespace std::chrono_literals;
using Lock = AsyncRwLock<int>;
using vexo::testing::eventually;

// Reposts the coroutine to its own executor so other ready tasks get a turn; on a one-thread
// io_context, this is what lets later tasks arrive and queue while a lock is held.
asio::awaitable<void> yield_thread() { co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable); }

// "+name" when a task gets the lock, "-name" when it lets go.
class Journal {
 public:
  void add(std::string event) { events_.push_back(std::move(event)); }
  const std::vector<std::string>& events() const { return events_; }

  // Names in the order they got the lock, with the leading '+' dropped.
  std::vector<std::string> admissions() const {
    std::vector<std::string> out;
    for (const auto& e : events_)
      if (e[0] == '+') out.push_back(e.substr(1));
    return out;
  }

  // Writers ("W…") must be alone; readers ("R…") may overlap each other only.
  void expect_exclusion() const {
    // Names holding the lock at this point, rebuilt by replaying the events.
    std::vector<std::string> active;
    for (const auto& e : events_) {
      std::string name = e.substr(1);
      if (e[0] == '-') {
        std::erase(active, name);
        continue;
      }
      // Each newcomer is checked against every current holder, so a writer fails next to anyone,
      // and a reader fails next to a writer.
      for (const auto& other : active)
        EXPECT_TRUE(name[0] == 'R' && other[0] == 'R') << name << " admitted while " << other << " held the lock";
      active.push_back(name);
    }
  }

  // True when each of a and b got the lock before the other let go. For example, +R1 +R2 -R1 -R2
  // gives 0 < 3 and 1 < 2, so the two holds overlapped.
  bool overlapped(const std::string& a, const std::string& b) const {
    // Position of the first matching event; a missing event yields the journal size, which lies
    // after every real position.
    auto at = [&](const std::string& e) { return std::find(events_.begin(), events_.end(), e) - events_.begin(); };
    return at("+" + a) < at("-" + b) && at("+" + b) < at("-" + a);
  }

 private:
  std::vector<std::string> events_;
};

// Holds the lock for a few turns of the event loop, so that later arrivals have to queue.
asio::awaitable<void> hold(Lock& lock, Journal& journal, std::string name, int turns = 3) {
  // The leading letter picks write or read; the guard lives to the end of its branch, so the '-'
  // entry is recorded before the lock is released.
  if (name[0] == 'W') {
    auto guard = co_await lock.write();
    journal.add("+" + name);
    for (int i = 0; i < turns; ++i) co_await yield_thread();
    journal.add("-" + name);
  } else {
    auto guard = co_await lock.read();
    journal.add("+" + name);
    for (int i = 0; i < turns; ++i) co_await yield_thread();
    journal.add("-" + name);
  }
}

// Spawns each task detached, in the list's order.
void spawn_all(asio::io_context& io, Lock& lock, Journal& journal, std::initializer_list<const char*> names) {
  for (const char* name : names) asio::co_spawn(io, hold(lock, journal, name), asio::detached);
}

TEST(AsyncRwLockTest, ServesWaitersInArrivalOrderAndAdmitsRunsOfReadersTogether) {
  asio::io_context io;
  Lock lock{0};
  Journal journal;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // W0 holds the lock while all seven others arrive, so they all queue behind it.
        auto first = co_await lock.write();
        journal.add("+W0");
        spawn_all(io, lock, journal, {"R1", "R2", "W1", "R3", "R4", "W2", "R5"});
        // Five turns give every spawned task time to start and queue before W0 lets go.
        for (int i = 0; i < 5; ++i) co_await yield_thread();
        journal.add("-W0");
      },
      asio::detached);
  io.run();

  // After W0, waiters come in arrival order: R1 and R2 together, W1 alone, R3 and R4 together, W2,
  // then R5. No later reader jumps ahead of a waiting writer.
  EXPECT_EQ(journal.admissions(), (std::vector<std::string>{"W0", "R1", "R2", "W1", "R3", "R4", "W2", "R5"}));
  journal.expect_exclusion();
  EXPECT_TRUE(journal.overlapped("R1", "R2"));
  EXPECT_TRUE(journal.overlapped("R3", "R4"));
}

TEST(AsyncRwLockTest, WaitingWriterHoldsBackLaterReaders) {
  asio::io_context io;
  Lock lock{0};
  Journal journal;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto first = co_await lock.read();
        journal.add("+R0");
        spawn_all(io, lock, journal, {"R1"});  // no writer waits yet: shares at once
        co_await yield_thread();
        // W1 queues behind the held reads, and R2 queues behind W1.
        spawn_all(io, lock, journal, {"W1", "R2"});
        for (int i = 0; i < 5; ++i) co_await yield_thread();
        journal.add("-R0");
      },
      asio::detached);
  io.run();

  // R2 gets in only after W1, even though readers held the lock when it arrived and could have
  // shared it.
  EXPECT_EQ(journal.admissions(), (std::vector<std::string>{"R0", "R1", "W1", "R2"}));
  EXPECT_TRUE(journal.overlapped("R0", "R1"));
  // R0 has let go before R2 is admitted, because W1 had to run alone in between.
  EXPECT_FALSE(journal.overlapped("R0", "R2"));
  journal.expect_exclusion();
}

TEST(AsyncRwLockTest, WaiterResumesOnItsOwnExecutor) {
  asio::io_context holder_io, waiter_io;
  // Work guards keep both run() calls going while idle, until they are reset at the end.
  auto holder_work = asio::make_work_guard(holder_io);
  auto waiter_work = asio::make_work_guard(waiter_io);
  std::thread holder_thread([&] { holder_io.run(); });
  std::thread waiter_thread([&] { waiter_io.run(); });
  Lock lock{0};

  std::promise<void> held;
  std::promise<void> release;
  asio::co_spawn(
      holder_io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.write();
        *guard = 7;
        held.set_value();
        release.get_future().wait();  // blocks the holder's thread: the release comes from it
      },
      asio::detached);
  // The write lock is held before the waiter is spawned.
  held.get_future().wait();

  auto resumed = asio::co_spawn(
      waiter_io,
      [&]() -> asio::awaitable<std::pair<std::thread::id, int>> {
        auto guard = co_await lock.read();
        co_return std::pair{std::this_thread::get_id(), *guard};
      },
      asio::use_future);
  // Queued behind the holder, so that the holder's thread is the one that wakes it.
  EXPECT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  // Unblocks the holder, whose coroutine then ends and drops its guard on holder_thread.
  release.set_value();

  ASSERT_EQ(resumed.wait_for(10s), std::future_status::ready);
  auto [thread, value] = resumed.get();
  // The waiter continues on waiter_io's thread even though the release happened on the holder's
  // thread; the value 7 shows it sees the holder's write.
  EXPECT_EQ(thread, waiter_thread.get_id());
  EXPECT_EQ(value, 7);
  holder_work.reset();
  waiter_work.reset();
  holder_thread.join();
  waiter_thread.join();
}

TEST(AsyncRwLockTest, MovedGuardKeepsTheLockUntilItsLastOwnerGoes) {
  asio::io_context io;
  Lock lock{0};
  std::optional<Lock::WriteGuard> kept;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.write();
        *guard = 1;
        // Moving the guard into kept keeps the lock after the coroutine's own guard object is
        // destroyed at its end.
        kept.emplace(std::move(guard));
      },
      asio::detached);
  io.run();
  ASSERT_TRUE(kept.has_value());

  bool read = false;
  // restart is needed because run() has already returned once it ran out of work.
  io.restart();
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.read();
        read = *guard == 2;
      },
      asio::detached);
  // poll runs only ready handlers, so the reader gets as far as queuing and stops there.
  io.poll();
  EXPECT_FALSE(read) << "the moved-from guard let go of the lock";

  **kept = 2;
  // Dropping the last owner passes the lock to the queued reader, which then sees the 2 written
  // just before.
  kept.reset();
  io.run();
  EXPECT_TRUE(read);
}

TEST(AsyncRwLockTest, LockPassedToATaskThatNeverRunsIsFreedAgain) {
  Lock lock{0};
  std::optional<Lock::WriteGuard> kept;
  asio::io_context holder_io;
  asio::co_spawn(
      holder_io, [&]() -> asio::awaitable<void> { kept.emplace(co_await lock.write()); }, asio::detached);
  // After this, kept holds the write lock outside any coroutine.
  holder_io.run();

  {
    // Destroyed at the end of the block while its task is still queued for the lock.
    asio::io_context doomed_io;
    asio::co_spawn(
        doomed_io, [&]() -> asio::awaitable<void> { auto guard = co_await lock.write(); }, asio::detached);
    doomed_io.poll();  // now queued behind the holder
    kept.reset();      // the lock passes to the queued task, whose loop never runs again
  }

  // The same lock must now be free for a new writer on a loop that still exists.
  holder_io.restart();
  bool taken = false;
  asio::co_spawn(
      holder_io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.write();
        taken = true;
      },
      asio::detached);
  // run_for bounds the wait, so a lock stuck with the gone task fails the check instead of
  // hanging.
  holder_io.run_for(5s);
  EXPECT_TRUE(taken) << "the lock stayed with the destroyed task";
}

// Many tasks on many threads: writers never overlap anything, no update is lost, and every
// waiter is woken (the test would time out otherwise).
TEST(AsyncRwLockTest, HoldsUpUnderManyThreads) {
  // Writers set a and b with a yield in between, so a reader that sees a != b got in mid-write.
  struct Pair {
    long a = 0, b = 0;
  };
  constexpr int kTasks = 64;
  constexpr int kRounds = 300;
  // Eight workers, so the tasks really run at the same time.
  Runtime runtime(8, 1);
  AsyncRwLock<Pair> lock{Pair{}};
  std::atomic<int> readers{0}, writers{0}, violations{0}, torn{0}, writes{0};
  std::atomic<int> finished{0};
  std::promise<void> all_done;

  for (int t = 0; t < kTasks; ++t) {
    runtime.spawn([&, t]() -> asio::awaitable<void> {
      for (int round = 0; round < kRounds; ++round) {
        // A quarter of the rounds write, e.g. task 1 writes on rounds 3, 7, 11 and so on; each
        // task writes 75 of its 300 rounds, 4800 writes in all.
        if ((t + round) % 4 == 0) {
          auto guard = co_await lock.write();
          // fetch_add returns the earlier count, so a non-zero value or any active reader means
          // two holders overlapped.
          if (writers.fetch_add(1) != 0 || readers.load() != 0) ++violations;
          long a = guard->a;
          guard->a = a + 1;
          // The yield inside the write lets other tasks run while the lock is held, which would
          // expose a half-done update.
          co_await yield_thread();
          guard->b = a + 1;
          ++writes;
          writers.fetch_sub(1);
        } else {
          auto guard = co_await lock.read();
          readers.fetch_add(1);
          if (writers.load() != 0) ++violations;
          if (guard->a != guard->b) ++torn;
          if (round % 3 == 0) co_await yield_thread();
          readers.fetch_sub(1);
        }
      }
      // fetch_add returns the old count, so +1 is this task's place; the 64th task fulfils the
      // promise.
      if (finished.fetch_add(1) + 1 == kTasks) all_done.set_value();
    });
  }

  ASSERT_EQ(all_done.get_future().wait_for(60s), std::future_status::ready)
      << finished.load() << " of " << kTasks << " tasks finished";
  EXPECT_EQ(violations.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  // Read through the lock on a worker, after every task is done.
  auto final_value = asio::co_spawn(
      runtime.io(),
      [&]() -> asio::awaitable<Pair> {
        auto guard = co_await lock.read();
        co_return *guard;
      },
      asio::use_future);
  Pair pair = final_value.get();
  // Each write adds one to a, so a and b equal to the write count (4800) means no update was lost.
  EXPECT_EQ(pair.a, writes.load());
  EXPECT_EQ(pair.b, writes.load());
}

}  // namespace
}  // namespace vexo::platform
