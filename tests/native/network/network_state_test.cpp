/*
 * Checks how NetworkState is written as compact JSON, and how NetworkManager hands out its state
 * and its database path through async locks. The JSON test compares whole dump() strings, so key
 * order and spacing count. The manager tests run coroutines on a platform::Runtime's io context
 * and block the test thread on futures for their results. One test takes the state's write lock
 * directly to show that current_state waits for a pending writer and returns an independent copy.
 */
#include "src/network/network_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "platform/runtime/runtime.hpp"

namespace vexo::network {
namespace {

using namespace std::chrono_literals;

TEST(NetworkStateTest, JsonHasAllFourKeysInOrderCompact) {
  struct Case {
    NetworkState state;
    const char* json;
  };
  // A default NetworkState dumps as a host that is not connected, with a null address and a null
  // ip; the last case shows that quotes inside the address come out backslash-escaped.
  const Case cases[] = {
      {NetworkState{}, R"({"mode":"host","connected":false,"host_address":null,"local_ip":null})"},
      {NetworkState{NetworkMode::Host, true, "0.0.0.0:5900", std::nullopt},
       R"({"mode":"host","connected":true,"host_address":"0.0.0.0:5900","local_ip":null})"},
      {NetworkState{NetworkMode::Workstation, false, "192.168.1.20:5900", std::nullopt},
       R"({"mode":"workstation","connected":false,"host_address":"192.168.1.20:5900","local_ip":null})"},
      {NetworkState{NetworkMode::Workstation, true, "hall-pc:6000", std::nullopt},
       R"({"mode":"workstation","connected":true,"host_address":"hall-pc:6000","local_ip":null})"},
      {NetworkState{NetworkMode::Workstation, false, "say \"hi\"", std::nullopt},
       R"({"mode":"workstation","connected":false,"host_address":"say \"hi\"","local_ip":null})"},
  };
  // dump() with no indent gives the form with no spaces, so each expected string must match byte
  // for byte, key order included.
  for (const auto& c : cases) EXPECT_EQ(to_json(c.state).dump(), c.json);
}

class NetworkManagerTest : public ::testing::Test {
 protected:
  // Runs one awaitable on the runtime's io context and blocks the test thread for its result; a
  // task not done within 10 seconds fails the check, and get() then keeps waiting.
  template <class T>
  T finish(asio::awaitable<T> task) {
    auto future = asio::co_spawn(runtime.io(), std::move(task), asio::use_future);
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }

  NetworkManager manager;
  // Declared after manager, so the runtime is destroyed first and its threads stop while manager
  // is still alive.
  platform::Runtime runtime{2, 1};
};

TEST_F(NetworkManagerTest, StartsAsANotConnectedHost) {
  NetworkState state = finish(manager.current_state());
  EXPECT_EQ(to_json(state).dump(), R"({"mode":"host","connected":false,"host_address":null,"local_ip":null})");
}

TEST_F(NetworkManagerTest, CurrentStateIsACopyTakenAfterAPendingWrite) {
  using Guard = platform::AsyncRwLock<NetworkState>::WriteGuard;
  auto writer = [&]() -> asio::awaitable<std::optional<Guard>> { co_return co_await manager.state.write(); };
  // Takes the write lock on a worker and brings the guard back to the test thread, so the lock
  // stays held until held is reset.
  std::optional<Guard> held = asio::co_spawn(runtime.io(), writer, asio::use_future).get();
  (*held)->mode = NetworkMode::Workstation;

  // Started while the writer holds the lock, so this read has to queue.
  auto copy = asio::co_spawn(runtime.io(), manager.current_state(), asio::use_future);
  EXPECT_EQ(copy.wait_for(50ms), std::future_status::timeout) << "read while the writer held the lock";
  (*held)->connected = true;
  (*held)->host_address = "10.0.0.5:5900";
  // Dropping the guard lets the queued read go ahead, and it sees all three writes, including the
  // two made after it queued.
  held.reset();

  ASSERT_EQ(copy.wait_for(10s), std::future_status::ready);
  NetworkState state = copy.get();
  EXPECT_EQ(state.mode, NetworkMode::Workstation);
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.host_address, "10.0.0.5:5900");

  state.connected = false;  // the copy is the caller's own
  // A fresh read still shows connected, so the change to the returned copy never reached the
  // manager.
  EXPECT_TRUE(finish(manager.current_state()).connected);
}

TEST_F(NetworkManagerTest, SetDbPathReplacesTheEarlierPath) {
  // Reads the stored path under the read lock and returns a copy of the optional.
  auto stored = [&]() -> asio::awaitable<std::optional<std::filesystem::path>> {
    auto guard = co_await manager.db_path.read();
    co_return *guard;
  };
  // Nothing is stored before the first set_db_path.
  EXPECT_EQ(finish(stored()), std::nullopt);
  // Wrapped in an awaitable<int> because finish needs a value to return; set_db_path is awaited
  // only for its effect.
  finish([&]() -> asio::awaitable<int> {
    co_await manager.set_db_path("/srv/meet/vexo.db");
    co_return 0;
  }());
  EXPECT_EQ(finish(stored()), std::filesystem::path("/srv/meet/vexo.db"));
  // A second call overwrites the first path.
  finish([&]() -> asio::awaitable<int> {
    co_await manager.set_db_path("/other/vexo.db");
    co_return 0;
  }());
  EXPECT_EQ(finish(stored()), std::filesystem::path("/other/vexo.db"));
}

}  // namespace
}  // namespace vexo::network
