#pragma once

#include <cstddef>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::network {

inline constexpr std::string_view HOST_BIND_ADDRESS = "0.0.0.0";
inline constexpr std::string_view HOST_WELCOME_MESSAGE = "Connected to VEXO host";
// The longest request line a client may send. A real statement with its parameters is a few
// kilobytes at most; past this the client is told so and the connection is closed, so that one
// client cannot make the host gather an endless line in memory.
inline constexpr std::size_t MAX_REQUEST_LINE = 16 * 1024 * 1024;

// The host server's accept task, as the network state keeps it referenced. The task owns its
// listener; dropping this handle does not stop it, and the handle keeps nothing of the runtime
// alive (the state outlives the runtime at shutdown).
struct ServerTask {
  asio::ip::tcp::endpoint local_endpoint;  // as bound, so also the port the system chose for port 0
};

// {port} → null. Serves "vexo.db" of the configuration folder on 0.0.0.0:{port}: one task accepts,
// one task per connection speaks the line protocol, and each request runs on the blocking pool.
// Rejects with "Could not resolve app config dir: …", "Failed to create app config dir: …",
// "Failed to bind: …", or "Port {port} is in use by another program" when the port is taken by a
// listener that does not greet like a host of this program.
asio::awaitable<Json> start_as_host(CommandContext& context);

}  // namespace vexo::network
