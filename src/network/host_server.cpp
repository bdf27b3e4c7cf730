#include "src/network/host_server.hpp"

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <fmt/format.h>
#include <string>
#include <system_error>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/write.hpp>

#include "platform/bridges/sql/database_file.hpp"
#include "platform/shell/config_dir.hpp"
#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"
#include "src/database_proxy/json_text_reader.hpp"
#include "src/lib/program_config.hpp"
#include "platform/runtime/deadline.hpp"
#include "platform/runtime/drain_before_close.hpp"
#include "src/network/diagnostics.hpp"
#include "src/network/host_greeting.hpp"
#include "src/network/host_query.hpp"
#include "src/network/line_reader.hpp"
#include "src/network/os_error.hpp"
#include "src/network/quoted_path.hpp"
#include "src/network/served_ports.hpp"

namespace vexo::network {
namespace {

using asio::ip::tcp;
using database_proxy::DbQueryResult;
using DbPath = std::shared_ptr<const std::filesystem::path>;

// How long the accept loop rests after a passing failure (out of descriptors, an aborted
// handshake) before it accepts again.
constexpr std::chrono::milliseconds ACCEPT_RETRY{100};

std::string peer_text(const tcp::endpoint& peer) {
  return fmt::format("{}:{}", peer.address().to_string(), peer.port());
}

// The listener, with the system's largest backlog, so that a burst of connects is queued rather
// than refused. SO_REUSEADDR on Linux never lets a second listener share the port; it lets a
// restarted host bind again while connections of its previous run linger in TIME_WAIT.
std::error_code listen_on(tcp::acceptor& listener, const tcp::endpoint& endpoint) {
  std::error_code error;
  listener.open(endpoint.protocol(), error);
  if (!error) listener.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) listener.bind(endpoint, error);
  if (!error) listener.listen(asio::socket_base::max_listen_connections, error);
  return error;
}

// HOST_BIND_ADDRESS, unless the test variable names a loopback address.
asio::ip::address_v4 bind_address() {
  const char* wanted = std::getenv(HOST_BIND_VARIABLE);
  if (!wanted) return asio::ip::address_v4::any();
  std::error_code invalid;
  auto address = asio::ip::make_address_v4(wanted, invalid);
  if (invalid || !address.is_loopback())
    throw platform::CommandError(fmt::format("Failed to bind: {} takes a loopback address only", HOST_BIND_VARIABLE));
  return address;
}

// The bytes of request lines held for all connections of every server of this program.
LineBudget& held_requests() {
  static LineBudget budget(MAX_HELD_REQUEST_BYTES);
  return budget;
}

// A running statement's watch over its connection, on the connection's strand.
struct HangupWatch {
  std::shared_ptr<StatementWatch> statement;
  bool statement_ended = false;
  // How the client's stream ended, when it did while the statement ran: nothing more is read
  // from it then (a second read would wait for an end already reported).
  std::optional<std::error_code> stream_end;
};

// Marks the statement abandoned when the client's stream ends or fails while it runs. Bytes that
// the client sends meanwhile (a further request) end the watching and are left for the reader.
// Once the statement has ended, the connection's pending wait is cancelled and this returns
// without touching the connection again (which may be gone by then).
asio::awaitable<void> abandon_on_hangup(tcp::socket& connection, std::shared_ptr<HangupWatch> watch) {
  // A peek: a request sent ahead stays in the socket for the reader.
  char byte;
  auto [error, peeked] =
      co_await connection.async_receive(asio::buffer(&byte, 1), tcp::socket::message_peek, platform::kAsTuple);
  if (watch->statement_ended || (!error && peeked > 0)) co_return;
  watch->stream_end = error ? error : asio::error::eof;
  watch->statement->abandoned = true;
}

// Buffers from LARGE_BUFFER_BYTES on are mapped on their own and handed back to the system as soon
// as they are freed. Left to itself, the allocator raises that threshold to the largest buffer
// freed so far and keeps what is freed below it, in an arena per thread (each statement has a
// thread of its own): many distinct large request lines then left hundreds of MiB with the
// process after they had been answered.
void hand_back_large_buffers() {
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BUFFER_BYTES)); });
}

// The response line; one that would pass the answer bound is replaced by the failure saying so.
std::string response_line(const DbQueryResult& result) {
  std::string line = database_proxy::serialize_db_query_result(result) + "\n";
  if (line.size() <= MAX_RESPONSE_LINE) return line;
  return database_proxy::serialize_db_query_result(DbQueryResult::failure(result_too_large_text())) + "\n";
}

// A statement's whole work, on its own thread: reading the request, running it and writing the
// answer, so that the thread serving connections only moves bytes however long the lines are.
std::string answer_line(std::string_view request, const std::filesystem::path& db_path, StatementWatch* watch) {
  database_proxy::DbQuery query;
  try {
    query = database_proxy::read_db_query(request);
  } catch (const database_proxy::JsonReadError& e) {
    return response_line(DbQueryResult::failure(fmt::format("Invalid query JSON: {}", e.what())));
  }
  return response_line(run_host_query(db_path, query, watch));
}

// `line` is a request line as read, white space around it included.
asio::awaitable<std::string> answer(std::string line, const DbPath& db_path, tcp::socket& connection, bool watch_hangup,
                                    std::optional<std::error_code>& stream_end, platform::Runtime& runtime) {
  auto watch = std::make_shared<HangupWatch>(HangupWatch{std::make_shared<StatementWatch>(), false, std::nullopt});
  watch->statement->deadline = std::chrono::steady_clock::now() + HOST_RESPONSE_LIMIT;
  if (watch_hangup)
    asio::co_spawn(co_await asio::this_coro::executor, abandon_on_hangup(connection, watch), asio::detached);
  auto execution = [db_path, line = std::move(line), statement = watch->statement] {
    return answer_line(trim_white_space(line), *db_path, statement.get());
  };
  std::string response;
  try {
    response = co_await runtime.run_on_own_thread(std::move(execution));
  } catch (const std::exception& e) {
    response = response_line(DbQueryResult::failure(fmt::format("Query task panicked: {}", e.what())));
  }
  watch->statement_ended = true;
  stream_end = watch->stream_end;
  if (watch_hangup) {
    std::error_code ignored;
    connection.cancel(ignored);  // only the watch waits on it now
  }
  co_return response;
}

asio::awaitable<void> handle_host_client(tcp::socket connection, std::string peer, DbPath db_path,
                                         platform::Runtime& runtime) {
  network_log(fmt::format("Handling client connection from {}", peer));
  if (auto [error, sent] =
          co_await asio::async_write(connection, asio::buffer(host_welcome_line()), platform::kAsTuple);
      error) {
    network_log(fmt::format("Failed to send welcome to {}: {}", peer, describe_error(error)));
    co_return;
  }

  LineReader lines(connection, {MAX_REQUEST_LINE, &held_requests(), PARTIAL_LINE_PATIENCE});
  while (true) {
    LineRead read = co_await lines.next();
    std::string response;
    bool last = false;
    std::optional<std::error_code> stream_end;
    switch (read.outcome) {
      case LineRead::Outcome::End: network_log(fmt::format("Client {} disconnected", peer)); co_return;
      case LineRead::Outcome::Failed:
        network_log(fmt::format("Error reading from client {}: {}", peer, read.error));
        co_return;
      case LineRead::Outcome::Stalled:
        network_log(fmt::format("Error reading from client {}: no line feed within {} s of the line's last byte", peer,
                                PARTIAL_LINE_PATIENCE.count()));
        co_return;
      case LineRead::Outcome::TooLong:
        network_log(
            fmt::format("Error reading from client {}: request line longer than {} bytes", peer, MAX_REQUEST_LINE));
        response = response_line(DbQueryResult::failure(
            fmt::format("Request too long: a request line may hold at most {} bytes", MAX_REQUEST_LINE)));
        last = true;
        break;
      case LineRead::Outcome::OverBudget:
        network_log(fmt::format("Error reading from client {}: the host already holds {} bytes of request lines", peer,
                                MAX_HELD_REQUEST_BYTES));
        response = response_line(DbQueryResult::failure(fmt::format(
            "Request too long: the request lines of all clients may hold at most {} bytes", MAX_HELD_REQUEST_BYTES)));
        last = true;
        break;
      case LineRead::Outcome::Line: {
        std::string_view request = trim_white_space(read.text);
        if (request.empty()) continue;
        network_log(fmt::format("Received from {}: {}", peer, logged_text(request)));
        // A client whose stream has ended, or that sent more ahead, is waiting for its answer;
        // otherwise the end of its stream while the statement runs means it has gone.
        bool watch_hangup = !lines.ended() && !lines.has_buffered();
        response = co_await answer(std::move(read.text), db_path, connection, watch_hangup, stream_end, runtime);
        break;
      }
    }
    if (auto [error, sent] = co_await asio::async_write(connection, asio::buffer(response), platform::kAsTuple);
        error) {
      network_log(fmt::format("Error sending response to {}: {}", peer, describe_error(error)));
      co_return;
    }
    if (stream_end) {
      if (*stream_end == asio::error::eof) network_log(fmt::format("Client {} disconnected", peer));
      else network_log(fmt::format("Error reading from client {}: {}", peer, describe_error(*stream_end)));
      co_return;
    }
    if (last) {
      co_await platform::drain_before_close(connection);
      co_return;
    }
  }
}

// Failures that pass once connections close or the system recovers; any other ends the loop.
bool passes(const std::error_code& error) {
  return error == asio::error::no_descriptors || error == std::errc::too_many_files_open_in_system ||
         error == asio::error::connection_aborted || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error == std::errc::protocol_error ||
         error == std::errc::operation_not_permitted || error == asio::error::interrupted ||
         error == asio::error::try_again;
}

// `own_port` counts the port as this process's own for as long as the loop accepts.
asio::awaitable<void> serve_host_connections(std::shared_ptr<tcp::acceptor> listener,
                                             [[maybe_unused]] ServedPort own_port, DbPath db_path,
                                             platform::Runtime& runtime) {
  // Made before it is needed: once accept fails for want of descriptors, nothing new should need
  // making (UndefinedBehaviorSanitizer checks a new object's type through a pipe, and calls the
  // object invalid when no pipe opens).
  asio::steady_timer rest(listener->get_executor());
  while (true) {
    tcp::endpoint peer_endpoint;
    auto [error, connection] = co_await listener->async_accept(peer_endpoint, platform::kAsTuple);
    if (error) {
      network_log(fmt::format("Accept error: {}", describe_error(error)));
      if (passes(error)) {
        rest.expires_after(ACCEPT_RETRY);
        co_await rest.async_wait(platform::kAsTuple);
        continue;
      }
      std::error_code ignored;
      listener->close(ignored);
      co_return;
    }
    // Each exchange is one short line each way; waiting to coalesce them only adds latency.
    std::error_code ignored;
    connection.set_option(tcp::no_delay(true), ignored);
    std::string peer = peer_text(peer_endpoint);
    network_log(fmt::format("Client connected from {}", peer));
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
    dir = platform::application_config_path(APPLICATION_IDENTIFIER);
  } catch (const std::exception& e) {
    throw platform::CommandError(fmt::format("Could not resolve app config dir: {}", e.what()));
  }
  std::error_code dir_error;
  std::filesystem::create_directories(dir, dir_error);
  if (dir_error)
    throw platform::CommandError(fmt::format("Failed to create app config dir: {}", describe_error(dir_error)));
  std::filesystem::path db_path = platform::database_file(MEETING_DATABASE, dir);
  network_log(fmt::format("Resolved host DB path: {}", quoted_path(db_path)));
  co_await manager.set_db_path(db_path);

  std::string address = fmt::format("{}:{}", HOST_BIND_ADDRESS, port);
  network_log(fmt::format("Attempting to bind to {}", address));
  auto listener = std::make_shared<tcp::acceptor>(context.runtime().io());
  tcp::endpoint endpoint(bind_address(), port);
  if (std::error_code error = listen_on(*listener, endpoint)) {
    std::string description = describe_error(error);
    network_log(fmt::format("Failed to bind to port {}: {}", port, description));
    // The interface takes a taken port for its own server of an earlier Save. Any other listener,
    // another copy of this program included, would have the workstations write into a file that
    // this program does not serve: say so.
    if (error == asio::error::address_in_use && !ServedPort::served(port))
      throw platform::CommandError(fmt::format("Port {} is in use by another program", port));
    throw platform::CommandError(fmt::format("Failed to bind: {}", description));
  }
  hand_back_large_buffers();
  std::error_code unused;
  tcp::endpoint bound = listener->local_endpoint(unused);
  ServedPort own_port(bound.port());
  network_log(fmt::format("Successfully bound to {}", address));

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
  network_log(fmt::format("Host will serve SQLite file at {}", quoted_path(*served)));

  auto task = std::make_shared<ServerTask>(ServerTask{bound});
  context.runtime().spawn(serve_host_connections(listener, std::move(own_port), served, context.runtime()));
  {
    auto handle = co_await manager.server_task.write();
    *handle = std::move(task);
    network_log(fmt::format("Host server started and listening on port {}", port));
  }
  co_return nullptr;
}

}  // namespace vexo::network
