/*
 * Pairs the dialogs that calls ask for with the page that shows them, by ticket. submit posts each
 * request onto executor_, so pending_ and waiters_ change only there; enter stores it and wakes
 * any take already waiting for that ticket. take hands each dialog out at most once, and only then
 * do answer or add_file settle its Reply and erase the entry. An entry therefore lives from submit
 * through hand-out to one final resolve or reject.
 */
#include "platform/browser/dialog_desk.hpp"

#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/deadline.hpp"

namespace vexo::platform {
namespace {

constexpr std::size_t kMaxTicketLength = 128;
constexpr std::string_view kNotWaiting = "No dialog is waiting for this answer";

}  // namespace

// The ticket must be a non-empty string of at most 128 characters, or the call is rejected at
// once. It is removed from the options the page is shown.
void DialogDesk::submit(std::string kind, const Json& options, Reply reply) {
  const Json* ticket = options.is_object() && options.contains("ticket") ? &options["ticket"] : nullptr;
  if (!ticket || !ticket->is_string() || ticket->get_ref<const std::string&>().empty() ||
      ticket->get_ref<const std::string&>().size() > kMaxTicketLength) {
    reply.reject("This dialog can only be shown by the page");
    return;
  }
  Json shown = options;
  shown.erase("ticket");
  asio::post(executor_,
             [this, ticket = ticket->get<std::string>(),
              pending = Pending{std::move(kind), std::move(shown), std::move(reply), false, 0, {}}]() mutable {
               enter(std::move(ticket), std::move(pending));
             });
}

void DialogDesk::enter(std::string ticket, Pending pending) {
  // A second dialog with a ticket in use is rejected, and the first one stays.
  if (pending_.contains(ticket)) {
    pending.reply.reject("This dialog ticket is already in use");
    return;
  }
  pending_.emplace(ticket, std::move(pending));
  auto [first, last] = waiters_.equal_range(ticket);
  // Cancelling the timers ends the waiting take calls early, and each then tries hand_out.
  for (auto it = first; it != last; ++it) it->second->cancel();
}

std::optional<DialogRequest> DialogDesk::hand_out(const std::string& ticket) {
  auto it = pending_.find(ticket);
  if (it == pending_.end() || it->second.handed_out) return std::nullopt;
  it->second.handed_out = true;
  return DialogRequest{it->second.kind, it->second.options};
}

asio::awaitable<std::optional<DialogRequest>> DialogDesk::take(std::string ticket, std::chrono::milliseconds patience) {
  // hand_out marks the entry, so when several take calls wait on one ticket, only the first gets
  // the dialog and the others get nothing.
  if (auto request = hand_out(ticket)) co_return request;
  // The page asks right after sending the call, so the call may still be on its way.
  auto timer = std::make_shared<asio::steady_timer>(executor_, patience);
  auto waiter = waiters_.emplace(ticket, timer);
  // A cancelled wait completes with operation_aborted; kAsTuple keeps that from throwing.
  co_await timer->async_wait(kAsTuple);
  waiters_.erase(waiter);
  co_return hand_out(ticket);
}

DialogDesk::Pending* DialogDesk::awaiting_answer(const std::string& ticket) {
  auto it = pending_.find(ticket);
  return it == pending_.end() || !it->second.handed_out ? nullptr : &it->second;
}

std::optional<std::string> DialogDesk::answer(const std::string& ticket, const Json& body) {
  Pending* pending = awaiting_answer(ticket);
  if (!pending) return std::string(kNotWaiting);
  if (body.contains("error")) {
    const Json& error = body["error"];
    // A non-string "error" is passed on as its JSON text, for example {"code":1}.
    pending->reply.reject(error.is_string() ? error.get<std::string>() : error.dump());
    pending_.erase(ticket);
    return std::nullopt;
  }
  Json value = body.value("value", Json());
  const std::string& kind = pending->kind;
  if (kind == "message") {
    value = nullptr;
  } else if (kind == "ask" || kind == "confirm") {
    // A wrong value returns a message without erasing the entry, so the page can answer the same
    // dialog again.
    if (!value.is_boolean()) return "A confirmation answers true or false";
  } else if (kind == "save") {
    if (!value.is_string() && !value.is_null()) return "A save dialog answers a path or null";
  } else if (!value.is_null()) {
    return "An open dialog answers null here; picked files go to /picked";
  }
  pending->reply.resolve(std::move(value));
  pending_.erase(ticket);
  return std::nullopt;
}

std::optional<std::string> DialogDesk::add_file(const std::string& ticket, std::string_view name,
                                                std::string_view bytes, std::size_t count) {
  Pending* pending = awaiting_answer(ticket);
  if (!pending || pending->kind != "open") return "No open dialog is waiting for a file";
  auto flag = pending->options.find("multiple");
  bool multiple = flag != pending->options.end() && *flag == true;
  // The first file fixes the expected count, and every later file must repeat it. With "multiple"
  // true and a count of 3, the first two files return nothing, and the third resolves the reply
  // with an array of three stored paths.
  std::size_t expected = pending->files.empty() ? count : pending->expected_files;
  if (count == 0 || count != expected || count > kMaxFilesPerDialog || (!multiple && count != 1))
    return "The number of files does not fit this dialog";
  pending->expected_files = expected;
  try {
    pending->files.push_back(uploads_.store(name, bytes).string());
  } catch (const std::exception& e) {
    // A store failure rejects the call and ends the dialog, so the remaining files for it are
    // refused.
    pending->reply.reject(e.what());
    pending_.erase(ticket);
    return std::string(e.what());
  }
  if (pending->files.size() < expected) return std::nullopt;
  // Without "multiple" the reply is the single path as a string, not an array.
  Json picked = multiple ? Json(pending->files) : Json(pending->files.front());
  pending->reply.resolve(std::move(picked));
  pending_.erase(ticket);
  return std::nullopt;
}

}  // namespace vexo::platform
