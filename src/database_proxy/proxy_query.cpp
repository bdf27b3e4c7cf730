/*
 * Forwards one DbQuery to the host over TCP and returns the host's result. exchange runs the line
 * protocol step by step, bounding each read by its ForwardLimits timeout and by MAX_RESPONSE_LINE,
 * and turns every failure into a CommandError through fail. forward_query runs exchange through
 * platform::on_strand. proxy_query_to_host checks the network state before forwarding.
 */
#include "src/database_proxy/proxy_query.hpp"

#include <fmt/format.h>

#include <asio/buffer.hpp>
#include <asio/write.hpp>

#include "src/database_proxy/json_text_reader.hpp"
#include "src/database_proxy/query_argument.hpp"
#include "platform/runtime/deadline.hpp"
#include "src/network/diagnostics.hpp"
#include "src/network/dial.hpp"
#include "src/network/line_reader.hpp"
#include "src/network/os_error.hpp"

namespace vexo::database_proxy {
namespace {

using platform::CommandError;

[[noreturn]] void fail(std::string text) { throw CommandError(std::move(text)); }

asio::awaitable<DbQueryResult> exchange(platform::Runtime& runtime, std::string address, DbQuery query,
                                        ForwardLimits limits) {
  network::Dialed dialed = co_await network::dial(runtime, address, limits.connect);
  // dial reports failure through an empty socket and an error text rather than by throwing.
  if (!dialed.socket) fail(fmt::format("Failed to connect to host at {}: {}", address, dialed.error));
  asio::ip::tcp::socket& socket = *dialed.socket;
  // The host never sends a longer line; a host that does cannot fill this program's memory.
  network::LineReader lines(socket, {network::MAX_RESPONSE_LINE});
  const std::string too_long =
      fmt::format("Host response too long: an answer may hold at most {} bytes", network::MAX_RESPONSE_LINE);

  // The welcome's content does not matter, and a host that closes here is caught by the
  // missing response below.
  auto welcome = co_await platform::within(lines.next(), limits.welcome);
  if (!welcome) fail(fmt::format("Failed to read welcome from host: timed out after {} ms", limits.welcome.count()));
  if (welcome->outcome == network::LineRead::Outcome::Failed)
    fail(fmt::format("Failed to read welcome from host: {}", welcome->error));
  if (welcome->outcome == network::LineRead::Outcome::TooLong)
    fail(fmt::format("Failed to read welcome from host: {}", too_long));

  // The newline ends the single request line.
  std::string request = write_db_query(query) + "\n";
  if (auto [error, sent] = co_await asio::async_write(socket, asio::buffer(request), platform::kAsTuple); error)
    fail(fmt::format("Failed to send query to host: {}", network::describe_error(error)));

  auto response = co_await platform::within(lines.next(), limits.response);
  if (!response) fail(fmt::format("Failed to read response from host: timed out after {} ms", limits.response.count()));
  if (response->outcome == network::LineRead::Outcome::Failed)
    fail(fmt::format("Failed to read response from host: {}", response->error));
  if (response->outcome == network::LineRead::Outcome::End) fail("Host closed connection without response");
  if (response->outcome == network::LineRead::Outcome::TooLong) fail(too_long);

  // Surrounding white space is trimmed so the parser sees only the value; a parse fault quotes
  // this trimmed line.
  std::string_view line = network::trim_white_space(response->text);
  DbQueryResult result;
  try {
    result = read_db_query_result(line);
  } catch (const JsonReadError& e) {
    fail(fmt::format("Failed to parse host response '{}': {}", line, e.what()));
  }
  // A host-reported failure is only logged; the result is still returned to the caller.
  if (!result.success) network::db_log(fmt::format("Host reported error: {}", result.error.value_or("(none)")));
  std::error_code ignored;
  // Half-closes the sending side; any error is ignored because the result is already in hand.
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  co_return result;
}

}  // namespace

asio::awaitable<DbQueryResult> forward_query(platform::Runtime& runtime, std::string address, DbQuery query,
                                             ForwardLimits limits) {
  co_return co_await platform::on_strand(exchange(runtime, std::move(address), std::move(query), limits));
}

asio::awaitable<Json> proxy_query_to_host(CommandContext& context) {
  DbQuery query = query_argument(context.args(), "query");
  network::db_log(fmt::format("Proxying {} query to host: {}", display_name(query.kind), query.sql));

  network::NetworkState state = co_await context.manager().current_state();
  // The checks run in order, so the first one unmet names the fault.
  if (!state.connected) fail("Not connected to a host");
  if (state.mode != network::NetworkMode::Workstation) fail("Not in workstation mode");
  if (!state.host_address) fail("No host address available");

  // Only connect is given; welcome and response keep ForwardLimits' defaults.
  ForwardLimits limits{network::CONNECT_TIMEOUT};
  co_return to_json(co_await forward_query(context.runtime(), *state.host_address, std::move(query), limits));
}

}  // namespace vexo::database_proxy
