#pragma once

#include <asio/awaitable.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::network {

// {hostip, port} → null. Tests that a TCP connection to "{hostip}:{port}" can be opened (nothing
// is read or written on it) and records the outcome: connected and the address on success,
// not connected (address kept) and "Failed to connect: …" on failure.
asio::awaitable<Json> connect_to_host(CommandContext& context);

}  // namespace vexo::network
