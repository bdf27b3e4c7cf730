/*
 * Writes Json values as compact JSON text by recursion. Arrays and objects are walked in their
 * stored order. Keys and string values pass through UTF-8 decoding and then escaping. Doubles are
 * reformatted from the shortest scientific digits that std::to_chars gives.
 */
#include "src/database_proxy/compact_json.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/text/utf8_decode.hpp"

namespace vexo::database_proxy {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += HEX_DIGITS[byte >> 4];
          out += HEX_DIGITS[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_string(std::string& out, const std::string& text) {
  std::string decoded = platform::utf8_decode_without_bom(text);
  append_escaped(out, decoded);
}

// The shortest digits that read back as `value`, laid out as JavaScript does: plain decimals for
// exponents from -6 to 20, scientific notation beyond; whole values get ".0".
void append_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // With no precision given, to_chars yields the shortest digits that round-trip.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));  // e.g. -1.2345e+17
  if (text.starts_with('-')) {
    out += '-';
    text.remove_prefix(1);
  }
  auto e = text.find('e');
  std::string digits(text.substr(0, e));
  // For example, "1.2345" becomes "12345".
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  // The '+' is dropped because from_chars accepts a leading '-' but not '+'.
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  const auto count = static_cast<int>(digits.size());
  // Here 1e21 gives "1e+21" and 1.5e-7 gives "1.5e-7".
  if (exponent >= 21 || exponent < -6) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
  } else if (exponent < 0) {
    // For 0.00123, the digits "123" with exponent -3 give "0." plus two zeros plus "123".
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (count <= exponent + 1) {
    // For 1.5e17, the digits "15" with exponent 17 are padded with 16 zeros, then ".0"; 0 gives
    // "0.0".
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    out += ".0";
  } else {
    // For 123.45, the digits "12345" with exponent 2 split after three digits into "123.45".
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  }
}

}  // namespace

void append_compact_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    // Integers are written plainly, without the ".0" that reals get.
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Json::value_t::number_float: append_real(out, value.get<double>()); break;
    case Json::value_t::string: append_string(out, value.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        append_compact_json(out, element);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_string(out, it.key());
        out += ':';
        append_compact_json(out, it.value());
      }
      out += '}';
      break;
    }
    // Any other value type, such as binary, is written as null.
    default: out += "null"; break;
  }
}

std::string write_compact_json(const Json& value) {
  std::string out;
  append_compact_json(out, value);
  return out;
}

}  // namespace vexo::database_proxy
