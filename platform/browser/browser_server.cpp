/*
 * Serves the browser front-end over loopback HTTP. accept_loop spawns one serve coroutine per
 * connection. serve reads a head, lets refusal judge it before any body is read, enforces the size
 * limits, then reads the body and either upgrades /socket to a WebSocket run by serve_call_socket
 * with socket_call as its handler, or passes the request to respond. Calls from /invoke and from
 * the socket both go through route_call, which awaits the router's single Reply and resumes on the
 * io_context. The dialog endpoints work through the shared DialogDesk, and port_, set by listen
 * before accepting starts, is what own_host and own_origin compare against.
 */
#include "platform/browser/browser_server.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <variant>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <fmt/format.h>

#include "platform/browser/ascii.hpp"
#include "platform/browser/call_socket.hpp"
#include "platform/browser/page_script.hpp"
#include "platform/browser/percent_encoding.hpp"
#include "platform/browser/websocket_frame.hpp"
#include "platform/runtime/deadline.hpp"
#include "platform/runtime/drain_before_close.hpp"
#include "platform/shell/json_nesting.hpp"

namespace vexo::platform {
namespace {

using asio::ip::tcp;

// Every JSON answer carries Cache-Control: no-store, so the browser keeps no copy of call results
// or errors.
http::Response json_response(int status, const Json& body) {
  return {status, "application/json; charset=utf-8", json_text(body), {{"Cache-Control", "no-store"}}};
}

http::Response json_error(int status, std::string_view text) {
  return json_response(status, Json{{"ok", false}, {"error", text}});
}

// A routed call that fails still gets HTTP 200; the page tells success from "ok", and 4xx statuses
// stay for requests the server itself refuses.
http::Response json_answer(const Outcome& outcome) {
  if (outcome.ok()) return json_response(200, Json{{"ok", true}, {"value", outcome.json()}});
  return json_response(200, Json{{"ok", false}, {"error", outcome.message()}});
}

// A 405 lists the methods the path accepts in Allow, for example "GET, HEAD" for assets.
http::Response method_not_allowed(std::string_view allowed) {
  auto response = json_error(405, "Method not allowed");
  response.headers.emplace_back("Allow", allowed);
  return response;
}

// A JSON object from a request body or a socket message, or the text that says why not.
std::variant<Json, std::string> json_object(std::string_view text) {
  // Nesting depth is checked on the raw text before Json::parse sees it.
  if (nests_too_deeply(text)) return "The request body is refused: " + too_deep_text();
  try {
    Json body = Json::parse(text);
    // Valid JSON that is not an object, such as [1,2] or "x", falls through to the text below.
    if (body.is_object()) return body;
  } catch (const Json::parse_error& e) {
    return fmt::format("The request body is not JSON: {}", e.what());
  }
  return std::string("The request body must be a JSON object");
}

// The same, or the 400 response that says why not.
std::variant<Json, http::Response> body_object(const http::Request& request) {
  auto parsed = json_object(request.body);
  if (auto* refused = std::get_if<std::string>(&parsed)) return json_error(400, *refused);
  return std::get<Json>(std::move(parsed));
}

// A missing key and a non-string value both give nothing, so {"ticket": 5} is treated like a body
// without a ticket.
std::optional<std::string> text_field(const Json& body, std::string_view key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

struct Call {
  std::string name;
  Json args;
};

// The command and arguments of a call's object, or the text that says what is wrong with it.
std::variant<Call, std::string> read_call(Json& body) {
  // The body is taken by non-const reference because "args" is moved out of it; operator[] runs
  // only after contains, so it never inserts a key.
  auto name = text_field(body, "cmd");
  if (!name) return std::string("A call needs a command name in \"cmd\"");
  // An absent or null "args" becomes {}, so {"cmd":"x"} is a call with no arguments, while
  // {"cmd":"x","args":[1]} is refused.
  Json args = body.contains("args") ? std::move(body["args"]) : Json::object();
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) return std::string("A call's \"args\" must be an object");
  return Call{std::move(*name), std::move(args)};
}

// The page's call socket: the key comes in the address, since a page cannot give a WebSocket
// header fields of its own.
constexpr std::string_view kSocketPath = "/socket";

// Only the text after the first '?' is scanned, split on '&'. The first part that is exactly the
// name followed by '=' wins, and its value is percent-decoded. For "/socket?keys=a&key=b%20c" with
// name "key", "keys=a" is skipped because its fourth character is 's', and "b c" is returned.
// "key=" gives an empty value, while a bare "key" matches nothing.
std::optional<std::string> query_value(std::string_view target, std::string_view name) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    auto end = query.find('&');
    std::string_view part = query.substr(0, end);
    if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=')
      return percent_decode(part.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The header value is lowercased, split on commas and trimmed of spaces and tabs, and each part is
// compared whole with the token, which must be passed in lowercase. "keep-alive, Upgrade" yields
// "keep-alive" and "upgrade", so "upgrade" matches. A missing header becomes "", and its one empty
// part matches no token.
bool header_has_token(const http::Request& request, std::string_view name, std::string_view token) {
  std::string value = ascii_lower(request.header(name).value_or(""));
  // The <= lets the part after the last comma, or the whole value when there is no comma, be
  // visited once.
  for (std::size_t at = 0; at <= value.size();) {
    auto end = std::min(value.find(',', at), value.size());
    std::string_view part = std::string_view(value).substr(at, end - at);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (part == token) return true;
    at = end + 1;
  }
  return false;
}

// The 101 answer to a sound WebSocket upgrade request, or nothing.
std::optional<std::string> upgrade_answer(const http::Request& request) {
  // All of Upgrade, Connection, a version of exactly "13" and a non-empty key are required; a
  // missing version header compares unequal to "13".
  auto client_key = request.header("sec-websocket-key");
  if (!header_has_token(request, "upgrade", "websocket") || !header_has_token(request, "connection", "upgrade") ||
      request.header("sec-websocket-version") != "13" || !client_key || client_key->empty())
    return std::nullopt;
  return fmt::format(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: {}\r\n\r\n",
      websocket::accept_value(*client_key));
}

// Exact multiples of 1 MiB print in MiB and anything else in bytes: 16777216 gives "16 MiB", 16000
// gives "16000 bytes".
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  return fmt::format("{} bytes", bytes);
}

// Any other path is an asset request to refusal and respond, so this list must match the dispatch
// in respond.
bool is_api_path(std::string_view path) {
  return path == "/invoke" || path == "/dialog" || path == "/dialog/answer" || path == "/picked";
}

// Hands a call to the router and resumes the connection with its one answer, which may come from
// any thread.
asio::awaitable<Outcome> route_call(std::shared_ptr<asio::io_context> io, const CallRouter& router, CallOrigin origin,
                                    std::string_view key, std::string name, Json args) {
  // The by-reference captures point at this coroutine's own parameters, which stay alive while it
  // is suspended in the co_await below.
  auto initiate = [&](auto handler) {
    using Handler = decltype(handler);
    // The io_context is declared first so that it is released last: dropping the handler posts
    // the coroutine's clean-up onto it.
    struct Waiting {
      std::shared_ptr<asio::io_context> io;
      std::optional<Handler> handler;
    };
    // Waiting is shared so that every copy of the Reply keeps the handler and the io_context alive
    // until the answer comes.
    auto waiting = std::make_shared<Waiting>(Waiting{std::move(io), std::move(handler)});
    Reply reply([waiting](Outcome outcome) {
      // The Reply may run on any thread, so the resumption is posted to the handler's executor and
      // the coroutine resumes on the io_context's thread.
      auto executor = asio::get_associated_executor(*waiting->handler);
      asio::post(executor, [waiting, outcome = std::move(outcome)]() mutable {
        // The handler is moved out and reset before it is invoked, so Waiting holds no handler
        // once the coroutine has resumed.
        Handler resume = std::move(*waiting->handler);
        waiting->handler.reset();
        std::move(resume)(std::move(outcome));
      });
    });
    router.route(key, std::move(name), std::move(args), origin, std::move(reply));
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(initiate, asio::use_awaitable);
}

}  // namespace

// router_ and desk_ are stored as references and assets_ as a span, so all three must outlive the
// server.
BrowserServer::BrowserServer(std::shared_ptr<asio::io_context> io, std::span<const Asset> assets,
                             const CallRouter& router, std::string window_label, std::string page_script,
                             DialogDesk& desk, ServerLimits limits)
    : io_(std::move(io)),
      assets_(assets),
      router_(router),
      window_label_(std::move(window_label)),
      page_script_(std::move(page_script)),
      desk_(desk),
      limits_(limits),
      acceptor_(*io_) {}

// Port 0 lets the system choose; port_ is read back from the bound endpoint, so own_host and
// own_origin compare against the real port, and accept_loop starts only after it is set.
std::uint16_t BrowserServer::listen(std::uint16_t port) {
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  port_ = acceptor_.local_endpoint().port();
  asio::co_spawn(*io_, accept_loop(), asio::detached);
  return port_;
}

// Closing the acceptor completes the pending async_accept with operation_aborted, which ends
// accept_loop; open connections carry on. The error is ignored, so a second close does not throw.
void BrowserServer::close() {
  std::error_code ignored;
  acceptor_.close(ignored);
}

asio::awaitable<void> BrowserServer::accept_loop() {
  while (acceptor_.is_open()) {
    auto [ec, socket] = co_await acceptor_.async_accept(kAsTuple);
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      // Out of descriptors or similar: let connections finish before accepting again.
      asio::steady_timer pause(*io_, std::chrono::milliseconds(50));
      co_await pause.async_wait(kAsTuple);
      continue;
    }
    std::error_code ignored;
    // Disabling Nagle's algorithm sends small answers at once; a failure there is ignored, and the
    // connection is still served.
    socket.set_option(tcp::no_delay(true), ignored);
    asio::co_spawn(*io_, serve(std::move(socket)), asio::detached);
  }
}

// The response is serialized without keep-alive. If the write fails or times out, the drain is
// skipped, and serve returns after this, dropping the socket either way.
asio::awaitable<void> BrowserServer::refuse_and_close(tcp::socket& socket, http::Response response, bool head_only) {
  std::string out = http::serialize(response, false, head_only);
  auto written = co_await within(asio::async_write(socket, asio::buffer(out), kAsTuple), limits_.transfer);
  if (!written || std::get<0>(*written)) co_return;
  co_await drain_before_close(socket);
}

asio::awaitable<void> BrowserServer::serve(tcp::socket socket) {
  // buffer keeps any bytes read past the current request, so a pipelined next request, or frames
  // sent right after a WebSocket upgrade, are not lost.
  std::string buffer;
  for (;;) {
    // dynamic_buffer's maximum caps the head at head_bytes; reaching it without "\r\n\r\n" ends
    // the read with not_found, which is answered with 431 below.
    auto head = co_await within(
        asio::async_read_until(socket, asio::dynamic_buffer(buffer, limits_.head_bytes), "\r\n\r\n", kAsTuple),
        limits_.idle);
    if (!head) co_return;
    auto [head_error, head_size] = *head;
    // A refusal of a HEAD request carries no body, also when the head itself is refused.
    bool head_only = std::string_view(buffer).starts_with("HEAD ");
    if (head_error == asio::error::not_found) {
      co_await refuse_and_close(socket, json_error(431, "The request head is too large"), head_only);
      co_return;
    }
    if (head_error) co_return;

    // head_size counts the 4-byte blank-line delimiter, so the head is parsed without it, and
    // erasing head_size leaves the buffer starting at the body.
    auto request = http::parse_head(std::string_view(buffer).substr(0, head_size - 4));
    buffer.erase(0, head_size);
    if (!request) {
      co_await refuse_and_close(socket, json_error(400, "Malformed request"), head_only);
      co_return;
    }
    auto length = http::body_length(*request);
    if (!length) {
      co_await refuse_and_close(socket, json_error(400, "A request body needs one valid Content-Length"), head_only);
      co_return;
    }
    // /picked is allowed file_bytes and every other path call_bytes. With the defaults, a 20 MiB
    // body to /invoke gets 413 "larger than 16 MiB" before any of it is read.
    std::size_t limit = request->path() == "/picked" ? limits_.file_bytes : limits_.call_bytes;
    if (*length > limit) {
      co_await refuse_and_close(socket, json_error(413, "The request is larger than " + size_text(limit)), head_only);
      co_return;
    }
    http::Response response;
    if (auto refused = refusal(*request)) {
      // A body that has not arrived whole would be read as the next request: close instead.
      if (*length > buffer.size()) {
        co_await refuse_and_close(socket, std::move(*refused), head_only);
        co_return;
      }
      buffer.erase(0, *length);
      response = std::move(*refused);
    } else {
      // 100 Continue goes only to requests that passed refusal and whose body has not yet arrived,
      // so a refused client is never asked to send its body.
      if (*length > buffer.size() && ascii_lower(request->header("expect").value_or("")) == "100-continue") {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto sent = co_await within(asio::async_write(socket, asio::buffer(kContinue), kAsTuple), limits_.transfer);
        if (!sent || std::get<0>(*sent)) co_return;
      }
      // Only the missing bytes are read: with length 1000 and 300 already buffered,
      // transfer_exactly asks for 700. The earlier limit check bounds the growth.
      if (buffer.size() < *length) {
        auto body = co_await within(asio::async_read(socket, asio::dynamic_buffer(buffer),
                                                     asio::transfer_exactly(*length - buffer.size()), kAsTuple),
                                    limits_.transfer);
        if (!body || std::get<0>(*body)) co_return;
      }
      request->body = buffer.substr(0, *length);
      buffer.erase(0, *length);
      if (request->path() == kSocketPath) {
        auto upgraded = upgrade_answer(*request);
        if (upgraded) {
          auto sent = co_await within(asio::async_write(socket, asio::buffer(*upgraded), kAsTuple), limits_.transfer);
          if (!sent || std::get<0>(*sent)) co_return;
          // The key is dereferenced unchecked because refusal already required it on this path.
          // The handler captures this, so the server must outlive every call socket.
          MessageHandler handle = [this, key = *query_value(request->target, "key")](std::string message) {
            return socket_call(key, std::move(message));
          };
          // The bytes left after the upgrade request go with the socket; this connection ends when
          // the socket does.
          co_await serve_call_socket(std::move(socket), std::move(buffer), std::move(handle),
                                     {limits_.call_bytes, limits_.transfer});
          co_return;
        }
        // A /socket request without a valid upgrade gets an ordinary 400 and may keep the
        // connection alive.
        response = json_error(400, "The call socket needs a WebSocket upgrade (version 13)");
      } else {
        response = co_await respond(*request);
      }
    }
    bool keep_alive = request->keep_alive();
    // A HEAD request gets its answer's head only. The loop goes on to the next request only when
    // keep-alive was asked for and the write succeeded.
    std::string out = http::serialize(response, keep_alive, request->method == "HEAD");
    auto written = co_await within(asio::async_write(socket, asio::buffer(out), kAsTuple), limits_.transfer);
    if (!written || std::get<0>(*written) || !keep_alive) co_return;
  }
}

bool BrowserServer::own_host(std::string_view host) const {
  std::string h = ascii_lower(host);
  return h == fmt::format("127.0.0.1:{}", port_) || h == fmt::format("localhost:{}", port_);
}

bool BrowserServer::own_origin(std::optional<std::string_view> origin) const {
  if (!origin) return true;
  std::string o = ascii_lower(*origin);
  return o == fmt::format("http://127.0.0.1:{}", port_) || o == fmt::format("http://localhost:{}", port_);
}

// Host and Origin are checked first for every path. Then the socket needs GET and a key in its
// address, API paths need POST and the key in X-Vexo-Key, and assets need GET or HEAD with no key.
std::optional<http::Response> BrowserServer::refusal(const http::Request& request) const {
  auto host = request.header("host");
  if (!host || !own_host(*host) || !own_origin(request.header("origin")))
    return json_error(403, "Request from a foreign origin refused");
  if (request.path() == kSocketPath) {
    if (request.method != "GET") return method_not_allowed("GET");
    auto key = query_value(request.target, "key");
    if (!key || !router_.key_accepted(*key)) return json_error(403, "Invalid invocation key");
    return std::nullopt;
  }
  if (!is_api_path(request.path())) {
    if (request.method != "GET" && request.method != "HEAD") return method_not_allowed("GET, HEAD");
    return std::nullopt;
  }
  if (request.method != "POST") return method_not_allowed("POST");
  auto key = request.header("x-vexo-key");
  if (!key || !router_.key_accepted(*key)) return json_error(403, "Invalid invocation key");
  return std::nullopt;
}

asio::awaitable<http::Response> BrowserServer::respond(http::Request& request) {
  std::string_view path = request.path();
  if (!is_api_path(path)) co_return asset(request);
  // Dereferencing is sound only because refusal already rejected API requests without this header.
  std::string_view key = *request.header("x-vexo-key");  // checked by refusal()

  if (path == "/invoke") co_return co_await invoke(request, key);
  if (path == "/dialog") co_return co_await take_dialog(request);
  if (path == "/dialog/answer") co_return answer_dialog(request);
  co_return receive_file(request);
}

asio::awaitable<http::Response> BrowserServer::invoke(const http::Request& request, std::string_view key) {
  auto parsed = body_object(request);
  if (auto* refusal = std::get_if<http::Response>(&parsed)) co_return std::move(*refusal);
  // The call is routed as the window_label_ window's call, with the key that passed refusal.
  auto call = read_call(std::get<Json>(parsed));
  if (auto* refused = std::get_if<std::string>(&call)) co_return json_error(400, *refused);
  auto& [name, args] = std::get<Call>(call);
  Outcome outcome =
      co_await route_call(io_, router_, CallOrigin{window_label_, true}, key, std::move(name), std::move(args));
  co_return json_answer(outcome);
}

// Problems with a message are answered as text on the socket rather than by closing it; the socket
// stays open for later calls.
asio::awaitable<std::string> BrowserServer::socket_call(std::string key, std::string message) {
  // The answer carries the call's "id" back, so the page can match answers that come out of order.
  auto answer = [](Json id, Json fields) {
    Json out{{"id", std::move(id)}};
    out.update(fields);
    return json_text(out);
  };
  auto parsed = json_object(message);
  if (auto* refused = std::get_if<std::string>(&parsed))
    co_return answer(nullptr, {{"ok", false}, {"error", *refused}});
  Json& body = std::get<Json>(parsed);
  // The id is copied before read_call moves "args" out of the body, and any JSON type is echoed
  // unchanged.
  Json id = body.contains("id") ? body["id"] : Json(nullptr);
  auto call = read_call(body);
  if (auto* refused = std::get_if<std::string>(&call)) co_return answer(id, {{"ok", false}, {"error", *refused}});
  auto& [name, args] = std::get<Call>(call);
  Outcome outcome =
      co_await route_call(io_, router_, CallOrigin{window_label_, true}, key, std::move(name), std::move(args));
  if (outcome.ok()) co_return answer(id, {{"ok", true}, {"value", outcome.json()}});
  co_return answer(id, {{"ok", false}, {"error", outcome.message()}});
}

asio::awaitable<http::Response> BrowserServer::take_dialog(const http::Request& request) {
  auto parsed = body_object(request);
  if (auto* refusal = std::get_if<http::Response>(&parsed)) co_return std::move(*refusal);
  auto ticket = text_field(std::get<Json>(parsed), "ticket");
  if (!ticket) co_return json_error(400, "A dialog request needs its \"ticket\"");
  // The desk may wait up to dialog_patience for the call's dialog to arrive; with none by then,
  // the page gets 404.
  auto dialog = co_await desk_.take(*ticket, limits_.dialog_patience);
  if (!dialog) co_return json_error(404, "No dialog is waiting for this page");
  co_return json_response(200, Json{{"ok", true}, {"value", {{"kind", dialog->kind}, {"options", dialog->options}}}});
}

http::Response BrowserServer::answer_dialog(const http::Request& request) {
  auto parsed = body_object(request);
  if (auto* refusal = std::get_if<http::Response>(&parsed)) return std::move(*refusal);
  const Json& body = std::get<Json>(parsed);
  auto ticket = text_field(body, "ticket");
  if (!ticket) return json_error(400, "A dialog answer needs its \"ticket\"");
  // The whole body goes to the desk, which reads "value" or "error" from it; a rejected answer
  // keeps the dialog waiting.
  if (auto refused = desk_.answer(*ticket, body)) return json_error(404, *refused);
  return json_response(200, Json{{"ok", true}, {"value", nullptr}});
}

http::Response BrowserServer::receive_file(const http::Request& request) {
  auto ticket = request.header("x-vexo-dialog");
  auto name = percent_decode(request.header("x-vexo-file-name").value_or(""));
  // A missing count header counts as one file. from_chars must consume the whole text, so "", "2x"
  // or "-1" is refused, as is a name whose percent_decode gives nothing.
  auto count_text = request.header("x-vexo-file-count").value_or("1");
  std::size_t count = 0;
  auto [end, ec] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  if (!ticket || !name || ec != std::errc() || end != count_text.data() + count_text.size())
    return json_error(400, "A picked file needs X-Vexo-Dialog, X-Vexo-File-Name and X-Vexo-File-Count");
  if (auto refused = desk_.add_file(std::string(*ticket), *name, request.body, count)) return json_error(404, *refused);
  return json_response(200, Json{{"ok", true}, {"value", nullptr}});
}

// HTML answers get the page script injected and no-store, so every load runs the current script;
// other assets carry no Cache-Control header, and an unknown target gets a plain-text 404.
http::Response BrowserServer::asset(const http::Request& request) const {
  auto served = serve_asset(assets_, request.target);
  if (!served) return {404, "text/plain; charset=utf-8", "Not found", {}};
  http::Response response{200, std::string(served->mime), std::move(served->body), {}};
  if (response.content_type.starts_with("text/html")) {
    response.body = inject_page_script(response.body, page_script_);
    response.headers.emplace_back("Cache-Control", "no-store");
  }
  return response;
}

}  // namespace vexo::platform
