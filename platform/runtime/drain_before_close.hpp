#pragma once

#include <chrono>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace vexo::platform {

inline constexpr std::chrono::seconds kDrainBeforeClose{2};

// For a connection whose last answer (usually a refusal) has been sent: shuts the sending side,
// then reads and drops what the peer is still sending until it closes or kDrainBeforeClose has
// passed, so that closing does not reset the connection before the peer has read the answer.
// Await it where within() may be awaited.
asio::awaitable<void> drain_before_close(asio::ip::tcp::socket& socket);

}  // namespace vexo::platform
