#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "platform/shell/bridge.hpp"
#include "platform/shell/call_router.hpp"
#include "platform/shell/frontend.hpp"

namespace vexo::platform {

// The window shell: collects bridges, shared state and the command handler, then builds the
// application from a configuration and runs it.
class Shell {
 public:
  explicit Shell(std::unique_ptr<Frontend> frontend);
  ~Shell();

  const std::string& invocation_key() const { return key_; }
  Runtime& runtime() { return *runtime_; }

  void register_bridge(std::unique_ptr<Bridge> bridge);
  template <class T>
  void manage(std::shared_ptr<T> state) {
    states_.manage(std::move(state));
  }
  void set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }

  // Initialises the bridges and opens the window. Throws std::exception with the description.
  void build(AppConfig config);
  // The event loop; returns when the window closes.
  void run();

 private:
  std::string key_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<Frontend> frontend_;
  std::vector<std::unique_ptr<Bridge>> bridges_;
  StateRegistry states_;
  CommandHandler handler_;
  PickedFiles picked_files_;
  std::optional<AppConfig> config_;
  std::unique_ptr<CallRouter> router_;
};

}  // namespace vexo::platform
