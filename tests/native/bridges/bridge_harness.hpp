#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/runtime.hpp"
#include "platform/shell/bridge.hpp"
#include "platform/shell/call_router.hpp"
#include "platform/shell/services.hpp"
#include "platform/shell/state_registry.hpp"

namespace vexo::testing {

using platform::Json;
using platform::Outcome;

// Records every link it is handed and answers null, as a system handler that accepted it.
class RecordingLinks final : public platform::LinkOpener {
 public:
  void open(const std::string& url, platform::Reply reply) override {
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    }
    reply.resolve(nullptr);
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// A dialog front-end whose user gives a prepared answer; records each dialog and its options.
class ScriptedDialogs final : public platform::DialogService {
 public:
  struct Shown {
    std::string kind;
    Json options;
  };

  void answer_with(Outcome outcome) { answer_ = std::move(outcome); }
  const std::vector<Shown>& shown() const { return shown_; }

  void open(const Json& options, platform::Reply reply) override { show("open", options, std::move(reply)); }
  void save(const Json& options, platform::Reply reply) override { show("save", options, std::move(reply)); }
  void message(const Json& options, platform::Reply reply) override { show("message", options, std::move(reply)); }
  void ask(const Json& options, platform::Reply reply) override { show("ask", options, std::move(reply)); }
  void confirm(const Json& options, platform::Reply reply) override { show("confirm", options, std::move(reply)); }

 private:
  void show(std::string kind, const Json& options, platform::Reply reply) {
    shown_.push_back({std::move(kind), options});
    reply.send(answer_);
  }

  Outcome answer_ = Outcome::value(nullptr);
  std::vector<Shown> shown_;
};

// Real bridges behind the real call routing (everything granted), with recording front-end
// services. Calls are made by their page names, "plugin:<bridge>|<operation>".
class BridgeHarness {
 public:
  explicit BridgeHarness(Json bridge_settings = Json::object()) {
    config_.identifier = "org.brackenfold.vexo-test";
    config_.bridge_settings = std::move(bridge_settings);
    for (const char* bridge : {"sql", "shell", "dialog", "fs"})
      for (const char* op : {"load", "execute", "execute_batch", "select", "close", "open", "save", "message", "ask",
                             "confirm", "exists", "mkdir", "read_dir", "read_file", "read_text_file",
                             "read_text_file_lines", "read_text_file_lines_next", "write_text_file", "vacuum"})
        grants_.push_back({"main", bridge, op});
  }

  // Initialises the bridge as the shell does when it builds; throws what initialise throws.
  platform::Bridge& add(std::unique_ptr<platform::Bridge> bridge) {
    platform::BridgeContext context{config_, runtime_, dialogs_, links_, picked_};
    bridge->initialise(context);
    bridges_.push_back(std::move(bridge));
    router_.reset();
    return *bridges_.back();
  }

  std::future<Outcome> start(std::string name, Json args) {
    if (!router_)
      router_ = std::make_unique<platform::CallRouter>("key", grants_, bridges_, states_, nullptr, runtime_);
    auto answer = std::make_shared<std::promise<Outcome>>();
    auto future = answer->get_future();
    router_->route("key", std::move(name), std::move(args), {"main", true},
                   platform::Reply([answer](Outcome outcome) { answer->set_value(std::move(outcome)); }));
    return future;
  }

  Outcome call(std::string name, Json args) {
    auto future = start(std::move(name), std::move(args));
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
      return Outcome::error("no answer within 20 s");
    return future.get();
  }

  RecordingLinks& links() { return links_; }
  ScriptedDialogs& dialogs() { return dialogs_; }
  platform::PickedFiles& picked() { return picked_; }
  const platform::AppConfig& config() const { return config_; }

 private:
  platform::AppConfig config_;
  std::vector<platform::Grant> grants_;
  RecordingLinks links_;
  ScriptedDialogs dialogs_;
  platform::PickedFiles picked_;
  platform::StateRegistry states_;
  platform::Runtime runtime_{2, 2};  // stopped before the picked files and services it reads go
  std::vector<std::unique_ptr<platform::Bridge>> bridges_;
  std::unique_ptr<platform::CallRouter> router_;
};

// The answer's value; an error answer fails the test with its text.
inline Json value_of(const Outcome& outcome) {
  EXPECT_TRUE(outcome.ok()) << outcome.message();
  return outcome.ok() ? outcome.json() : Json();
}

// The answer's error text; a value answer fails the test.
inline std::string error_of(const Outcome& outcome) {
  EXPECT_FALSE(outcome.ok()) << "answered " << outcome.json().dump();
  return outcome.ok() ? std::string() : outcome.message();
}

}  // namespace vexo::testing
