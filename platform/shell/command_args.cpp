/*
 * Reads typed command arguments from a JSON object. Each reader goes through require, and every
 * failure ends in invalid, which throws CommandError naming the key, the command and the reason.
 */
#include "platform/shell/command_args.hpp"

#include <fmt/format.h>

namespace vexo::platform {

// Strings and floats show their JSON text, so a string keeps its quotes, e.g. string "80".
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string: return fmt::format("string {}", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  throw CommandError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

const Json& CommandArgs::require(std::string_view key) const {
  // An args value that is not an object counts as missing every key.
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return *it;
  }
  invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

const Json& CommandArgs::value(std::string_view key) const { return require(key); }

std::string CommandArgs::text(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_string()) invalid(key, fmt::format("invalid type: {}, expected a string", describe_json_value(v)));
  return v.get<std::string>();
}

std::uint16_t CommandArgs::port(std::string_view key) const {
  const Json& v = require(key);
  if (v.is_number_unsigned() || v.is_number_integer()) {
    // A negative value is held as a signed integer, so it is caught before the unsigned read.
    // 70000 passes the type test and fails the range check with "invalid value".
    bool negative = v.is_number_integer() && v.get<std::int64_t>() < 0;
    if (!negative && v.get<std::uint64_t>() <= 0xFFFF) return static_cast<std::uint16_t>(v.get<std::uint64_t>());
    invalid(key, fmt::format("invalid value: {}, expected u16", describe_json_value(v)));
  }
  // Strings, floats and every other kind are a type mismatch, e.g. "invalid type: string "80",
  // expected u16".
  invalid(key, fmt::format("invalid type: {}, expected u16", describe_json_value(v)));
}

}  // namespace vexo::platform
