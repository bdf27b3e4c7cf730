/*
 * Half-closes a socket and drains it: drain_before_close shuts the sending side, then
 * read_until_closed discards incoming data until a read fails, with within() ending the wait after
 * kDrainBeforeClose.
 */
#include "platform/runtime/drain_before_close.hpp"

#include <array>
#include <system_error>

#include <asio/buffer.hpp>

#include "platform/runtime/deadline.hpp"

namespace vexo::platform {
namespace {

asio::awaitable<std::error_code> read_until_closed(asio::ip::tcp::socket& socket) {
  std::array<char, 16 * 1024> scrap;
  while (true) {
    auto [error, length] = co_await socket.async_read_some(asio::buffer(scrap), kAsTuple);
    // The peer closing also arrives here as an error (end of file), so this is the normal way out.
    if (error) co_return error;
  }
}

}  // namespace

asio::awaitable<void> drain_before_close(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  co_await within(read_until_closed(socket), kDrainBeforeClose);
}

}  // namespace vexo::platform
