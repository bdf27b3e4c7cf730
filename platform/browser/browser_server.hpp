#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/assets/asset_table.hpp"
#include "platform/browser/dialog_desk.hpp"
#include "platform/browser/http_message.hpp"
#include "platform/shell/call_router.hpp"

namespace vexo::platform {

struct ServerLimits {
  std::size_t head_bytes = 16 * 1024;
  std::size_t call_bytes = 16 * 1024 * 1024;
  std::size_t file_bytes = 64 * 1024 * 1024;
  std::chrono::milliseconds idle{std::chrono::minutes(2)};      // between requests on one connection
  std::chrono::milliseconds transfer{std::chrono::minutes(1)};  // to receive a body or send an answer
  std::chrono::milliseconds dialog_patience{std::chrono::seconds(10)};
};

// The loopback HTTP server of the browser front-end, listening on 127.0.0.1 only.
//   GET/HEAD <path>       the interface's files (extension-less paths fall back to index.html);
//                         every HTML document carries the page script at the start of its head
//   POST /invoke          {"cmd","args"} → {"ok":true,"value"} | {"ok":false,"error"}
//   GET /socket?key=<key> the page's WebSocket for calls: each text message {"id","cmd","args"} is
//                         answered by {"id","ok","value"} | {"id","ok","error"}, in any order
//   POST /dialog          {"ticket"} → the dialog a call of that page is waiting to show
//   POST /dialog/answer   {"ticket","value"} | {"ticket","error"}: what the user chose
//   POST /picked          a picked file's bytes (X-Vexo-Dialog, X-Vexo-File-Name, X-Vexo-File-Count)
// Every request must name this server in Host (and Origin, when sent); every POST must carry the
// invocation key in X-Vexo-Key (the socket: in its address). Otherwise 403, decided before the body
// is read, and for the socket before the upgrade.
//
// The io_context must be run by one thread only: connections and the desk share it without locks,
// and answers that arrive on other threads are posted onto it. Replies hold the io_context, so a
// late answer never posts into a destroyed one.
class BrowserServer {
 public:
  // Calls are routed as the window `window_label`'s, from a page the program serves itself.
  BrowserServer(std::shared_ptr<asio::io_context> io, std::span<const Asset> assets, const CallRouter& router,
                std::string window_label, std::string page_script, DialogDesk& desk, ServerLimits limits = {});
  BrowserServer(const BrowserServer&) = delete;
  BrowserServer& operator=(const BrowserServer&) = delete;

  // Binds 127.0.0.1:<port> (0: a free port), starts accepting and answers the port bound.
  // Throws std::system_error.
  std::uint16_t listen(std::uint16_t port);
  // Stops accepting; call on the io_context's thread.
  void close();

 private:
  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(asio::ip::tcp::socket socket);
  asio::awaitable<void> refuse_and_close(asio::ip::tcp::socket& socket, http::Response response, bool head_only);
  // The refusal that the request's head alone decides (Host, Origin, method, key), checked before
  // any of its body is read; nothing when the request may go on.
  std::optional<http::Response> refusal(const http::Request& request) const;
  asio::awaitable<http::Response> respond(http::Request& request);
  asio::awaitable<http::Response> invoke(const http::Request& request, std::string_view key);
  asio::awaitable<std::string> socket_call(std::string key, std::string message);
  asio::awaitable<http::Response> take_dialog(const http::Request& request);
  http::Response answer_dialog(const http::Request& request);
  http::Response receive_file(const http::Request& request);
  http::Response asset(const http::Request& request) const;
  bool own_host(std::string_view host) const;
  bool own_origin(std::optional<std::string_view> origin) const;

  std::shared_ptr<asio::io_context> io_;
  std::span<const Asset> assets_;
  const CallRouter& router_;
  std::string window_label_;
  std::string page_script_;
  DialogDesk& desk_;
  ServerLimits limits_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
};

}  // namespace vexo::platform
