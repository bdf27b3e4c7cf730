#include "src/network/host_server.hpp"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <system_error>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

#include "platform/shell/config_dir.hpp"
#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"
#include "src/database_proxy/json_text_reader.hpp"
#include "src/lib/app_config.hpp"
#include "src/network/deadline.hpp"
#include "src/network/diagnostics.hpp"
#include "src/network/host_greeting.hpp"
#include "src/network/host_query.hpp"
#include "src/network/line_reader.hpp"
#include "src/network/os_error.hpp"
#include "src/network/quoted_path.hpp"

namespace vexo::network {
namespace {

using asio::ip::tcp;
using database_proxy::DbQueryResult;
using DbPath = std::shared_ptr<const std::filesystem::path>;

constexpr int kBacklog = 128;
// After refusing an over-long line, how long the host reads and drops what the client is still
// sending, so that closing does not reset the connection before the refusal has arrived.
constexpr std::chrono::seconds kDrainAfterRefusal{2};

void log(std::string_view text) { diagnostic(fmt::format("[vexo-network] {}", text)); }

std::string peer_text(const tcp::endpoint& peer) { return fmt::format("{}:{}", peer.address().to_string(), peer.port()); }

// The listener, with the backlog that pending workstations queue in. SO_REUSEADDR on Linux
// never lets a second listener share the port; it lets a restarted host bind again while
// connections of its previous run linger in TIME_WAIT.
std::error_code listen_on(tcp::acceptor& listener, const tcp::endpoint& endpoint) {
  std::error_code error;
  listener.open(endpoint.protocol(), error);
  if (!error) listener.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) listener.bind(endpoint, error);
  if (!error) listener.listen(kBacklog, error);
  return error;
}

// Reads and drops until the client closes; answers the error that ended it.
asio::awaitable<std::error_code> drain(tcp::socket& socket) {
  char scrap[8192];
  while (true) {
    auto [error, length] = co_await socket.async_read_some(asio::buffer(scrap), kAsTuple);
    if (error) co_return error;
  }
}

asio::awaitable<DbQueryResult> answer(std::string_view request, const DbPath& db_path, platform::Runtime& runtime) {
  database_proxy::DbQuery query;
  try {
    query = database_proxy::read_db_query(request);
  } catch (const database_proxy::JsonReadError& e) {
    co_return DbQueryResult::failure(fmt::format("Invalid query JSON: {}", e.what()));
  }
  auto execution = [db_path, query = std::move(query)] { return run_host_query(*db_path, query); };
  DbQueryResult result;
  try {
    result = co_await runtime.run_blocking(std::move(execution));
  } catch (const std::exception& e) {
    result = DbQueryResult::failure(fmt::format("Query task panicked: {}", e.what()));
  }
  co_return result;
}

asio::awaitable<void> handle_host_client(tcp::socket connection, std::string peer, DbPath db_path,
                                         platform::Runtime& runtime) {
  log(fmt::format("Handling client connection from {}", peer));
  if (auto [error, sent] = co_await asio::async_write(connection, asio::buffer(host_welcome_line()), kAsTuple);
      error) {
    log(fmt::format("Failed to send welcome to {}: {}", peer, describe_error(error)));
    co_return;
  }

  LineReader lines(connection, MAX_REQUEST_LINE);
  while (true) {
    LineRead read = co_await lines.next();
    DbQueryResult result;
    bool last = false;
    switch (read.outcome) {
      case LineRead::Outcome::End: log(fmt::format("Client {} disconnected", peer)); co_return;
      case LineRead::Outcome::Failed:
        log(fmt::format("Error reading from client {}: {}", peer, read.error));
        co_return;
      case LineRead::Outcome::TooLong:
        log(fmt::format("Error reading from client {}: request line longer than {} bytes", peer, MAX_REQUEST_LINE));
        result = DbQueryResult::failure(
            fmt::format("Request too long: a request line may hold at most {} bytes", MAX_REQUEST_LINE));
        last = true;
        break;
      case LineRead::Outcome::Line: {
        std::string_view request = trim_white_space(read.text);
        if (request.empty()) continue;
        log(fmt::format("Received from {}: {}", peer, request));
        result = co_await answer(request, db_path, runtime);
        break;
      }
    }
    std::string response = database_proxy::serialize_db_query_result(result) + "\n";
    if (auto [error, sent] = co_await asio::async_write(connection, asio::buffer(response), kAsTuple); error) {
      log(fmt::format("Error sending response to {}: {}", peer, describe_error(error)));
      co_return;
    }
    if (last) {
      std::error_code ignored;
      connection.shutdown(tcp::socket::shutdown_send, ignored);
      co_await within(drain(connection), kDrainAfterRefusal);
      co_return;
    }
  }
}

asio::awaitable<void> serve_host_connections(std::shared_ptr<tcp::acceptor> listener, DbPath db_path,
                                             platform::Runtime& runtime) {
  while (true) {
    tcp::endpoint peer_endpoint;
    auto [error, connection] = co_await listener->async_accept(peer_endpoint, kAsTuple);
    if (error) {
      log(fmt::format("Accept error: {}", describe_error(error)));
      std::error_code ignored;
      listener->close(ignored);
      co_return;
    }
    // Each exchange is one short line each way; waiting to coalesce them only adds latency.
    std::error_code ignored;
    connection.set_option(tcp::no_delay(true), ignored);
    std::string peer = peer_text(peer_endpoint);
    log(fmt::format("Client connected from {}", peer));
    // A strand per connection: the refusal's drain races a timer.
    asio::co_spawn(asio::make_strand(runtime.io()),
                   handle_host_client(std::move(connection), std::move(peer), db_path, runtime), asio::detached);
  }
}

}  // namespace

asio::awaitable<Json> start_as_host(CommandContext& context) {
  std::uint16_t port = context.args().port("port");
  NetworkManager& manager = context.manager();

  std::filesystem::path dir;
  try {
    dir = platform::application_config_path(kApplicationIdentifier);
  } catch (const std::exception& e) {
    throw platform::CommandError(fmt::format("Could not resolve app config dir: {}", e.what()));
  }
  std::error_code dir_error;
  std::filesystem::create_directories(dir, dir_error);
  if (dir_error)
    throw platform::CommandError(fmt::format("Failed to create app config dir: {}", describe_error(dir_error)));
  std::filesystem::path db_path = dir / "vexo.db";
  log(fmt::format("Resolved host DB path: {}", quoted_path(db_path)));
  co_await manager.set_db_path(db_path);

  std::string address = fmt::format("{}:{}", HOST_BIND_ADDRESS, port);
  log(fmt::format("Attempting to bind to {}", address));
  auto listener = std::make_shared<tcp::acceptor>(context.runtime().io());
  tcp::endpoint endpoint(asio::ip::address_v4::any(), port);  // HOST_BIND_ADDRESS
  if (std::error_code error = listen_on(*listener, endpoint)) {
    std::string description = describe_error(error);
    log(fmt::format("Failed to bind to port {}: {}", port, description));
    // The interface takes a taken port for its own server of an earlier Save; tell it when the
    // listener there is something else, which would leave the workstations without a host.
    if (error == asio::error::address_in_use && !co_await greets_as_host(context.runtime(), port))
      throw platform::CommandError(fmt::format("Port {} is in use by another program", port));
    throw platform::CommandError(fmt::format("Failed to bind: {}", description));
  }
  log(fmt::format("Successfully bound to {}", address));

  {
    auto state = co_await manager.state.write();
    state->connected = true;
    state->host_address = address;
  }
  DbPath served;
  {
    auto recorded = co_await manager.db_path.read();
    served = std::make_shared<const std::filesystem::path>(recorded->value_or(db_path));
  }
  log(fmt::format("Host will serve SQLite file at {}", quoted_path(*served)));

  std::error_code unused;
  auto task = std::make_shared<ServerTask>(ServerTask{listener->local_endpoint(unused)});
  context.runtime().spawn(serve_host_connections(listener, served, context.runtime()));
  {
    auto handle = co_await manager.server_task.write();
    *handle = std::move(task);
    log(fmt::format("Host server started and listening on port {}", port));
  }
  co_return nullptr;
}

}  // namespace vexo::network
