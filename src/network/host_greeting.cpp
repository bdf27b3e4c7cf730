#include "src/network/host_greeting.hpp"

#include <fmt/format.h>

#include "src/database_proxy/compact_json.hpp"
#include "platform/runtime/deadline.hpp"
#include "src/network/dial.hpp"
#include "src/network/host_server.hpp"
#include "src/network/line_reader.hpp"

namespace vexo::network {
namespace {

asio::awaitable<bool> first_line_is_welcome(platform::Runtime& runtime, std::uint16_t port) {
  Dialed dialed = co_await dial(runtime, fmt::format("127.0.0.1:{}", port), GREETING_TIMEOUT);
  if (!dialed.socket) co_return false;
  // A listener that sends more than a welcome line without a line feed is not a host.
  LineReader lines(*dialed.socket, {.line = host_welcome_line().size()});
  LineRead first = co_await lines.next();
  co_return first.outcome == LineRead::Outcome::Line && first.text == host_welcome_line();
}

}  // namespace

const std::string& host_welcome_line() {
  static const std::string line = [] {
    Json welcome = Json::object();
    welcome["message"] = HOST_WELCOME_MESSAGE;
    welcome["status"] = "connected";
    return database_proxy::write_compact_json(welcome) + "\n";
  }();
  return line;
}

asio::awaitable<bool> greets_as_host(platform::Runtime& runtime, std::uint16_t port) {
  auto greeted = co_await platform::on_strand(platform::within(first_line_is_welcome(runtime, port), GREETING_TIMEOUT));
  co_return greeted.value_or(false);
}

}  // namespace vexo::network
