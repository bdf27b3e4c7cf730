#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/shell/bridge.hpp"
#include "platform/shell/permissions.hpp"

namespace vexo::platform {

// The one routing of page calls, shared by both front-ends:
// key check → "plugin:<bridge>|<op>" to the permission check and the bridge → every other name to
// the program's command handler → "Command <name> not found".
class CallRouter {
 public:
  CallRouter(std::string key, std::span<const Grant> grants, std::span<const std::unique_ptr<Bridge>> bridges,
             const StateRegistry& states, CommandHandler handler, Runtime& runtime);

  bool key_accepted(std::string_view key) const;
  void route(std::string_view key, std::string name, Json args, const CallOrigin& origin, Reply reply) const;

 private:
  void route_plugin(std::string_view plugin, Invocation& call, const CallOrigin& origin) const;

  std::string key_;
  std::span<const Grant> grants_;
  std::span<const std::unique_ptr<Bridge>> bridges_;
  const StateRegistry& states_;
  CommandHandler handler_;
  Runtime& runtime_;
};

}  // namespace vexo::platform
