#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <asio/awaitable.hpp>

#include "platform/runtime/runtime.hpp"

namespace vexo::network {

// How long a listener on this machine may take to greet before it counts as not ours.
inline constexpr std::chrono::milliseconds GREETING_TIMEOUT{3000};

// The host's first line to every client, with its line feed.
const std::string& host_welcome_line();

// Whether the listener on 127.0.0.1:{port} is a host of this program: the protocol has no other
// mark than the welcome line, so whatever sends exactly that line first counts as ours.
asio::awaitable<bool> greets_as_host(platform::Runtime& runtime, std::uint16_t port);

}  // namespace vexo::network
