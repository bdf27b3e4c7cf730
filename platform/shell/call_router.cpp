/*
 * Routes one page call: route checks the key, then hands plugin names to route_plugin and every
 * other name to the command handler. route_plugin splits bridge from operation at the first bar,
 * checks the grant and asks the bridge with that name. Every refusal, and any std::exception a
 * bridge or the handler throws, becomes a rejection on the call's reply.
 */
#include "platform/shell/call_router.hpp"

#include <fmt/format.h>

#include "platform/shell/invocation_key.hpp"

namespace vexo::platform {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::string not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

}  // namespace

CallRouter::CallRouter(std::string key, std::span<const Grant> grants, std::span<const std::unique_ptr<Bridge>> bridges,
                       const StateRegistry& states, CommandHandler handler, Runtime& runtime)
    : key_(std::move(key)),
      grants_(grants),
      bridges_(bridges),
      states_(states),
      handler_(std::move(handler)),
      runtime_(runtime) {}

bool CallRouter::key_accepted(std::string_view key) const { return key_equals(key_, key); }

void CallRouter::route(std::string_view key, std::string name, Json args, const CallOrigin& origin, Reply reply) const {
  if (!key_accepted(key)) {
    reply.reject("Invalid invocation key");
    return;
  }
  // The reply moves into the call here, so later rejections go through call.reply.
  Invocation call{std::move(name), std::move(args), std::move(reply), &states_, &runtime_};
  try {
    if (call.name.starts_with(kPluginPrefix)) {
      route_plugin(std::string_view(call.name).substr(kPluginPrefix.size()), call, origin);
    } else if (!handler_ || !handler_(call)) {
      call.reply.reject(not_found(call.name));
    }
  } catch (const std::exception& e) {
    call.reply.reject(e.what());
  }
}

void CallRouter::route_plugin(std::string_view plugin, Invocation& call, const CallOrigin& origin) const {
  auto bar = plugin.find('|');
  std::string_view bridge_name = plugin.substr(0, bar);
  // Without a bar the operation is empty: "plugin:sql" is checked as bridge sql with an empty
  // operation.
  std::string_view operation = bar == std::string_view::npos ? std::string_view{} : plugin.substr(bar + 1);
  if (!is_granted(grants_, bridge_name, operation, origin)) {
    call.reply.reject(fmt::format("Command {} not allowed by ACL", call.name));
    return;
  }
  for (const auto& bridge : bridges_) {
    if (bridge->name() != bridge_name) continue;
    if (bridge->call(operation, call)) return;
    // Only the first bridge with that name is asked; a false answer falls through to not found.
    break;
  }
  call.reply.reject(not_found(call.name));
}

}  // namespace vexo::platform
