#include "platform/browser/call_socket.hpp"

#include <deque>
#include <memory>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <fmt/format.h>

#include "platform/browser/websocket_frame.hpp"
#include "platform/runtime/deadline.hpp"
#include "platform/runtime/drain_before_close.hpp"

namespace vexo::platform {
namespace {

using asio::ip::tcp;

// Frames leave in the order they were queued, one write at a time. After the close frame nothing
// more is sent, so answers that arrive after the page went are dropped.
struct Outbox {
  explicit Outbox(tcp::socket s, std::chrono::milliseconds limit) : socket(std::move(s)), transfer(limit) {}
  tcp::socket socket;
  std::chrono::milliseconds transfer;
  std::deque<std::string> queue;
  bool writing = false;
  bool closing = false;
  bool closed = false;

  // The frame being written stays queued until its write has ended.
  void shut() {
    closed = true;
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }
};

asio::awaitable<void> write_queued(std::shared_ptr<Outbox> out) {
  while (!out->closed && !out->queue.empty()) {
    auto written =
        co_await within(asio::async_write(out->socket, asio::buffer(out->queue.front()), kAsTuple), out->transfer);
    if (!written || std::get<0>(*written)) {
      out->shut();
      break;
    }
    out->queue.pop_front();
  }
  // What the page still sends after the close frame is read and dropped, so that closing does not
  // reset the connection before the page has read that frame.
  if (out->closing && !out->closed) co_await drain_before_close(out->socket);
  out->writing = false;
  if (out->closing) out->shut();
}

void send(const std::shared_ptr<Outbox>& out, std::string frame) {
  if (out->closed || out->closing) return;
  out->queue.push_back(std::move(frame));
  if (out->writing) return;
  out->writing = true;
  asio::co_spawn(out->socket.get_executor(), write_queued(out), asio::detached);
}

asio::awaitable<void> answer(std::shared_ptr<Outbox> out, MessageHandler handle, std::string message) {
  std::string text = co_await handle(std::move(message));
  send(out, websocket::frame(websocket::kText, text));
}

// Ends the connection with a close frame; the socket shuts once that frame is sent.
void close_with(const std::shared_ptr<Outbox>& out, std::uint16_t code, std::string_view reason) {
  send(out, websocket::close_frame(code, reason));
  out->closing = true;
}

}  // namespace

asio::awaitable<void> serve_call_socket(tcp::socket socket, std::string received, MessageHandler handle,
                                        CallSocketLimits limits) {
  auto out = std::make_shared<Outbox>(std::move(socket), limits.transfer);
  std::string& buffer = received;
  std::string message;
  bool in_message = false;

  // Reads until `buffer` holds `count` bytes; the page may stay silent between calls for as long
  // as it is open, but not in the middle of a frame.
  auto fill = [&](std::size_t count, bool bounded) -> asio::awaitable<bool> {
    if (buffer.size() >= count) co_return true;
    auto read = asio::async_read(out->socket, asio::dynamic_buffer(buffer),
                                 asio::transfer_at_least(count - buffer.size()), kAsTuple);
    if (!bounded) {
      auto [ec, n] = co_await std::move(read);
      co_return !ec;
    }
    auto done = co_await within(std::move(read), limits.transfer);
    co_return done && !std::get<0>(*done);
  };

  while (!out->closed) {
    std::optional<websocket::FrameHead> head;
    while (!(head = websocket::read_head(buffer))) {
      if (!co_await fill(buffer.size() + 1, !buffer.empty())) co_return out->shut();
    }
    if (head->fault) co_return close_with(out, websocket::kProtocolError, *head->fault);
    std::size_t room = limits.message_bytes - (head->opcode == websocket::kContinuation ? message.size() : 0);
    if (head->length > room) {
      co_return close_with(out, websocket::kMessageTooBig,
                           fmt::format("A message is limited to {} bytes", limits.message_bytes));
    }
    std::size_t length = static_cast<std::size_t>(head->length);
    if (!co_await fill(head->size + length, true)) co_return out->shut();
    std::string payload = buffer.substr(head->size, length);
    buffer.erase(0, head->size + length);
    websocket::unmask(payload, head->mask);

    switch (head->opcode) {
      case websocket::kPing: send(out, websocket::frame(websocket::kPong, payload)); continue;
      case websocket::kPong: continue;
      case websocket::kClose: {
        // The page's own code is echoed, as the closing handshake asks.
        std::uint16_t code = websocket::kNormalClosure;
        if (payload.size() >= 2)
          code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                            static_cast<std::uint8_t>(payload[1]));
        co_return close_with(out, code, {});
      }
      case websocket::kBinary: co_return close_with(out, websocket::kUnsupportedData, "Calls are sent as text");
      case websocket::kText:
        if (in_message) co_return close_with(out, websocket::kProtocolError, "message interrupted");
        message = std::move(payload);
        break;
      default:  // continuation
        if (!in_message) co_return close_with(out, websocket::kProtocolError, "continuation without a message");
        message += payload;
        break;
    }
    in_message = !head->fin;
    if (in_message) continue;
    asio::co_spawn(out->socket.get_executor(), answer(out, handle, std::move(message)), asio::detached);
    message.clear();
  }
}

}  // namespace vexo::platform
