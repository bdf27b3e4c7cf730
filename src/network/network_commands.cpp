/*
 * Network commands: set_network_mode accepts only a mode's exact text, then under the manager's
 * state write lock stores it and clears `connected`; get_network_status returns the manager's
 * current state as JSON.
 */
#include "src/network/network_commands.hpp"

#include <optional>
#include <string>

namespace vexo::network {
namespace {

// Exact texts only: no case folding, no trimming.
std::optional<NetworkMode> parse_mode(const std::string& text) {
  if (text == to_string(NetworkMode::Host)) return NetworkMode::Host;
  if (text == to_string(NetworkMode::Workstation)) return NetworkMode::Workstation;
  return std::nullopt;
}

}  // namespace

asio::awaitable<Json> set_network_mode(CommandContext& context) {
  auto mode = parse_mode(context.args().text("mode"));
  if (!mode) throw platform::CommandError("Invalid mode");
  {
    auto state = co_await context.manager().state.write();
    state->mode = *mode;
    // Changing mode counts as disconnected until, for example, start_as_host sets it again.
    state->connected = false;
  }
  co_return nullptr;
}

asio::awaitable<Json> get_network_status(CommandContext& context) {
  co_return to_json(co_await context.manager().current_state());
}

}  // namespace vexo::network
