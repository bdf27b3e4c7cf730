#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

#include "platform/browser/upload_folder.hpp"
#include "platform/shell/reply.hpp"

namespace vexo::platform {

// What the page is asked to show: "open", "save", "message", "ask" or "confirm", with the call's
// options.
struct DialogRequest {
  std::string kind;
  Json options;
};

// Dialog calls that passed the key and permission checks, waiting for the page to perform them.
// The page names each call by a ticket of its own (the "ticket" option), fetches the request by it,
// shows the dialog and sends back what the user chose; the call then answers exactly that.
// Everything but submit() runs on the server's executor.
class DialogDesk {
 public:
  static constexpr std::size_t kMaxFilesPerDialog = 64;

  explicit DialogDesk(asio::any_io_executor executor) : executor_(std::move(executor)) {}
  DialogDesk(const DialogDesk&) = delete;
  DialogDesk& operator=(const DialogDesk&) = delete;

  // From any thread.
  void submit(std::string kind, const Json& options, Reply reply);

  // The request of that ticket, once, waiting up to `patience` for its call to arrive.
  asio::awaitable<std::optional<DialogRequest>> take(std::string ticket, std::chrono::milliseconds patience);

  // The user's choice: body {"value": …} or {"error": text}. Answers the refusal text, if any.
  std::optional<std::string> answer(const std::string& ticket, const Json& body);

  // One picked file of an open dialog that expects `count` files in all.
  std::optional<std::string> add_file(const std::string& ticket, std::string_view name, std::string_view bytes,
                                      std::size_t count);

 private:
  struct Pending {
    std::string kind;
    Json options;
    Reply reply;
    bool handed_out = false;
    std::size_t expected_files = 0;
    std::vector<std::string> files;
  };

  void enter(std::string ticket, Pending pending);
  std::optional<DialogRequest> hand_out(const std::string& ticket);
  Pending* awaiting_answer(const std::string& ticket);

  asio::any_io_executor executor_;
  std::unordered_map<std::string, Pending> pending_;
  std::unordered_multimap<std::string, std::shared_ptr<asio::steady_timer>> waiters_;
  UploadFolder uploads_;
};

}  // namespace vexo::platform
