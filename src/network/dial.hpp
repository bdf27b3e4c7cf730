#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/runtime/runtime.hpp"

namespace vexo::network {

// The longest wait for a connection to the host, name resolution included.
inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{5000};

// A connected socket, or the text of the error that prevented it.
struct Dialed {
  std::optional<asio::ip::tcp::socket> socket;
  std::string error;
};

// Opens a TCP connection to an address text. A literal socket address ("192.168.1.20:5900",
// "[::1]:5900") is dialled directly; any other text is split at its last ':' into a host name and
// a port, the name is resolved on the blocking pool, and each address is tried in turn; the error
// of the last attempt stands. The whole attempt, resolution included, gives up after `limit`.
// Await it inside a task on a strand (on_strand).
asio::awaitable<Dialed> dial(platform::Runtime& runtime, std::string address, std::chrono::milliseconds limit);

}  // namespace vexo::network
