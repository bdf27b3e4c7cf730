#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::network {

inline constexpr std::string_view HOST_BIND_ADDRESS = "0.0.0.0";
inline constexpr std::string_view HOST_WELCOME_MESSAGE = "Connected to VEXO host";
// Set to a loopback address (tests, benchmarks), the host listens there instead of on every
// interface, so that nothing but this machine can reach it; the texts still name 0.0.0.0. Any
// other value refuses to start, so the variable can never widen what the host listens on.
inline constexpr const char* HOST_BIND_VARIABLE = "VEXO_HOST_BIND_ADDRESS";
// The longest request line a client may send. A real statement with its parameters is a few
// kilobytes at most; past this the client is told so and the connection is closed, so that one
// client cannot make the host gather an endless line in memory.
inline constexpr std::size_t MAX_REQUEST_LINE = 16 * 1024 * 1024;
// From this size on, a buffer of the host (a request line, its copies, its answer) goes back to
// the system as soon as it is freed. Real statements stay far below it.
inline constexpr std::size_t LARGE_BUFFER_BYTES = 256 * 1024;
// The bytes of request lines that all clients together may have the host hold, until each line
// is answered: past this the client whose bytes do not fit is told so and its connection closed.
inline constexpr std::size_t MAX_HELD_REQUEST_BYTES = 256 * 1024 * 1024;
// How long a client that has sent part of a line may go silent before the host closes its
// connection. A client with no part of a line pending may stay silent for ever.
inline constexpr std::chrono::seconds PARTIAL_LINE_PATIENCE{60};

// The host server's accept task, as the network state keeps it referenced. The task owns its
// listener; dropping this handle does not stop it, and the handle keeps nothing of the runtime
// alive (the state outlives the runtime at shutdown).
struct ServerTask {
  asio::ip::tcp::endpoint local_endpoint;  // as bound, so also the port the system chose for port 0
};

// {port} → null. Serves "vexo.db" of the configuration folder on 0.0.0.0:{port}: one task accepts,
// one task per connection speaks the line protocol, and each statement runs on a thread of its
// own. A statement is interrupted when its client goes away or when it has run for
// HOST_RESPONSE_LIMIT, after which no workstation waits for its answer.
// Rejects with "Could not resolve app config dir: …", "Failed to create app config dir: …",
// "Failed to bind: …", or "Port {port} is in use by another program" when the port is taken by any
// listener other than a host server of this process (another copy of this program included).
asio::awaitable<Json> start_as_host(CommandContext& context);

}  // namespace vexo::network
