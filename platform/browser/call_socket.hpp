#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace vexo::platform {

// Answers one text message (a call) with the text to send back.
using MessageHandler = std::function<asio::awaitable<std::string>(std::string message)>;

struct CallSocketLimits {
  std::size_t message_bytes;
  std::chrono::milliseconds transfer;  // to receive the rest of a begun frame, or send an answer
};

// Serves a page's WebSocket once the upgrade has been answered: every text message is handed to
// `handle` at once, so calls stay in flight together, and each answer is sent when it is ready.
// `received` holds what already arrived after the upgrade request. Ends when either side closes
// or breaks the protocol. Runs on a single-threaded io_context, like the server.
asio::awaitable<void> serve_call_socket(asio::ip::tcp::socket socket, std::string received, MessageHandler handle,
                                        CallSocketLimits limits);

}  // namespace vexo::platform
