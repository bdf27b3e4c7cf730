#pragma once

#include <asio/awaitable.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::network {

// {mode: "host" | "workstation"} → null. Clears `connected`, keeps `host_address`; starts and
// stops nothing. Any other text is rejected with "Invalid mode".
asio::awaitable<Json> set_network_mode(CommandContext& context);

// {} → the current NetworkState as its JSON object.
asio::awaitable<Json> get_network_status(CommandContext& context);

}  // namespace vexo::network
