#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vexo::platform {

// Ordered, so that records are written in field order; key/value maps sort their keys themselves.
using Json = nlohmann::ordered_json;

// A value as the page reads it. Text from a database or a file may hold invalid UTF-8; it is
// replaced, not a lost answer.
inline std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// What a call ends in: a JSON value, or the error text the page's promise rejects with.
struct Outcome {
  std::variant<Json, std::string> result;

  static Outcome value(Json v) { return {std::move(v)}; }
  static Outcome error(std::string message) { return {std::move(message)}; }
  bool ok() const { return result.index() == 0; }
  const Json& json() const { return std::get<0>(result); }
  const std::string& message() const { return std::get<1>(result); }
};

// The channel on which exactly one answer goes back to the page. Move-only; may be answered from
// any thread. A reply dropped unanswered rejects, so no promise is ever left pending.
class Reply {
 public:
  using Sink = std::function<void(Outcome)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::make_unique<Sink>(std::move(sink))) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      abandon();
      sink_ = std::move(other.sink_);
    }
    return *this;
  }
  ~Reply() { abandon(); }

  void resolve(Json value) { send(Outcome::value(std::move(value))); }
  void reject(std::string message) { send(Outcome::error(std::move(message))); }
  void send(Outcome outcome) {
    if (!sink_) return;
    auto sink = std::move(sink_);
    (*sink)(std::move(outcome));
  }
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void abandon() noexcept {
    if (!sink_) return;
    try {
      reject("The call was dropped without an answer");
    } catch (...) {
      // Never throw from a destructor.
    }
  }

  std::unique_ptr<Sink> sink_;
};

}  // namespace vexo::platform
