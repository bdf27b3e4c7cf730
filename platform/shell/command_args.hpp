#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/shell/reply.hpp"

namespace vexo::platform {

// A call's rejection, carrying the text the page receives.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a command's arguments by exact key, in the order the command asks for them. The first
// missing or ill-typed key throws CommandError with
//   "invalid args `<key>` for command `<command>`: <reason>".
// Unknown keys are ignored.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::string text(std::string_view key) const;
  std::uint16_t port(std::string_view key) const;
  // The raw JSON value, for arguments that their own reader converts (e.g. a query record).
  const Json& value(std::string_view key) const;

  // Rejection for a value that was present but did not convert, with the converter's reason.
  [[noreturn]] void invalid(std::string_view key, std::string_view reason) const;

 private:
  const Json& require(std::string_view key) const;

  std::string command_;
  const Json& args_;
};

// How the JSON reader names a value's kind in a mismatch, e.g. `integer `70000``, `a string`.
std::string describe_json_value(const Json& value);

}  // namespace vexo::platform
