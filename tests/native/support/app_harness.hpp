#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "platform/runtime/runtime.hpp"
#include "platform/shell/call_router.hpp"
#include "platform/shell/invocation_key.hpp"
#include "platform/shell/services.hpp"
#include "platform/shell/state_registry.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/permission_set.hpp"
#include "src/network/network_manager.hpp"

namespace vexo::testing {

using platform::Json;
using platform::Outcome;
using namespace std::chrono_literals;

class NoDialogs final : public platform::DialogService {
 public:
  void open(const Json&, platform::Reply reply) override { reply.resolve(nullptr); }
  void save(const Json&, platform::Reply reply) override { reply.resolve(nullptr); }
  void message(const Json&, platform::Reply reply) override { reply.resolve(nullptr); }
  void ask(const Json&, platform::Reply reply) override { reply.resolve(false); }
  void confirm(const Json&, platform::Reply reply) override { reply.resolve(false); }
};

class NoLinks final : public platform::LinkOpener {
 public:
  void open(const std::string&, platform::Reply reply) override { reply.resolve(nullptr); }
};

// The program's call path as both front-ends run it: a real CallRouter with the program's own
// permission set, per-run key, shared NetworkManager and command table, on a real Runtime.
class AppHarness {
 public:
  static constexpr platform::CallOrigin kOwnPage{"main", true};

  explicit AppHarness(bool register_manager = true) {
    config_.identifier = "org.brackenfold.vexo-test";
    if (register_manager) states_.manage(manager_);
  }
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;
  // Tasks still running may hold replies and bridges: stop them first, as the shell does.
  ~AppHarness() { runtime_.stop(); }

  // Initialises the bridge as the shell does when it builds.
  void add_bridge(std::unique_ptr<platform::Bridge> bridge) {
    platform::BridgeContext context{config_, runtime_, dialogs_, links_, picked_};
    bridge->initialise(context);
    bridges_.push_back(std::move(bridge));
    router_.reset();
  }

  // Routes one call and returns at once; the future carries its answer.
  std::future<Outcome> start(std::string name, Json args, const std::string* key = nullptr,
                             platform::CallOrigin origin = kOwnPage) {
    if (!router_)
      router_ = std::make_unique<platform::CallRouter>(key_, grants_, bridges_, states_, dispatch_command, runtime_);
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    {
      std::lock_guard lock(mutex_);
      answers_.push_back(answers);
    }
    router_->route(key ? *key : key_, std::move(name), std::move(args), origin,
                   platform::Reply([answers, promise](Outcome outcome) {
                     if (answers->fetch_add(1) == 0) promise->set_value(std::move(outcome));
                   }));
    return future;
  }

  Outcome call(std::string name, Json args = Json::object()) { return wait(start(std::move(name), std::move(args))); }

  static Outcome wait(std::future<Outcome> future) {
    if (future.wait_for(20s) != std::future_status::ready) return Outcome::error("no answer within 20 s");
    return future.get();
  }

  // Every call routed so far got one answer, and only one.
  void expect_each_answered_once() {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < answers_.size(); ++i) EXPECT_EQ(answers_[i]->load(), 1) << "call #" << i;
  }

  // The state cell's write lock, taken on the runtime and held by the test until the guard goes.
  using StateGuard = platform::AsyncRwLock<network::NetworkState>::WriteGuard;
  std::optional<StateGuard> hold_state() {
    auto taking = [this]() -> asio::awaitable<std::optional<StateGuard>> {
      co_return co_await manager_->state.write();
    };
    return asio::co_spawn(runtime_.io(), taking, asio::use_future).get();
  }

  Json status() {
    Outcome outcome = call("get_network_status");
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    return outcome.ok() ? outcome.json() : Json();
  }

  const std::string& key() const { return key_; }
  network::NetworkManager& manager() { return *manager_; }
  platform::PickedFiles& picked() { return picked_; }

 private:
  platform::AppConfig config_;
  std::vector<platform::Grant> grants_ = permission_set();
  std::string key_ = platform::new_invocation_key();
  std::shared_ptr<network::NetworkManager> manager_ = std::make_shared<network::NetworkManager>();
  platform::StateRegistry states_;
  NoDialogs dialogs_;
  NoLinks links_;
  platform::PickedFiles picked_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<std::atomic<int>>> answers_;
  platform::Runtime runtime_;  // sized as the program's
  std::vector<std::unique_ptr<platform::Bridge>> bridges_;
  std::unique_ptr<platform::CallRouter> router_;
};

}  // namespace vexo::testing
