/*
 * Runs the workstation's connection test: it dials the host with CONNECT_TIMEOUT, then records the
 * outcome in the manager's state under its write lock.
 */
#include "src/network/workstation.hpp"

#include <fmt/format.h>

#include "platform/runtime/deadline.hpp"
#include "src/network/dial.hpp"

namespace vexo::network {

asio::awaitable<Json> connect_to_host(CommandContext& context) {
  std::string hostip = context.args().text("hostip");
  std::uint16_t port = context.args().port("port");
  std::string address = fmt::format("{}:{}", hostip, port);

  Dialed dialed = co_await platform::on_strand(dial(context.runtime(), address, CONNECT_TIMEOUT));
  // The write lock is taken only after dialing has finished, so no lock is held across network
  // traffic.
  auto state = co_await context.manager().state.write();
  if (!dialed.socket) {
    state->connected = false;
    throw platform::CommandError(fmt::format("Failed to connect: {}", dialed.error));
  }
  state->connected = true;
  state->host_address = std::move(address);
  co_return nullptr;
}

}  // namespace vexo::network
