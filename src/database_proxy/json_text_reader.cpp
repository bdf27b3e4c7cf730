/*
 * Parses JSON text recursively into Json values while tracking line and column for fault messages.
 * peek skips white space through take, so every consumed byte passes the position counters, and
 * every fault goes through fail, which throws JsonReadError. Arrays and objects share
 * begin_members and next_member, which keep depth_ so nesting past JSON_NESTING_LIMIT is refused.
 * skip_value walks the same grammar with its own stack instead of recursion. Integral numbers
 * become 64-bit integers when they fit, otherwise doubles.
 */
#include "src/database_proxy/json_text_reader.hpp"

#include <charconv>
#include <cstdint>
#include <fmt/format.h>
#include <system_error>
#include <vector>

#include "platform/shell/json_nesting.hpp"
#include "platform/text/utf8_decode.hpp"

namespace vexo::database_proxy {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number too large or too small for a double: true when it is too large. `token` is a
// well-formed JSON number.
bool overflows(std::string_view token) {
  // Computes the decimal magnitude m, with the value in [10^(m-1), 10^m): each integer digit from
  // the first nonzero adds one, each leading fraction zero subtracts one, and the exponent adds
  // on. An out-of-range value with m above zero is at least 1, so it must be too large. E.g.
  // "1e400" gives 1+400=401, an overflow; "0.001e-400" gives -2-400=-402, an underflow.
  std::size_t i = token.starts_with('-') ? 1 : 0;
  long magnitude = 0;
  bool nonzero_seen = false;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    if (token[i] != '0') nonzero_seen = true;
    if (nonzero_seen) ++magnitude;
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && is_digit(token[i]); ++i) {
      if (nonzero_seen) continue;
      if (token[i] != '0') nonzero_seen = true;
      else --magnitude;
    }
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && token[i] == '+') ++i;
    long exponent = 0;
    auto [ptr, ec] = std::from_chars(token.data() + i, token.data() + token.size(), exponent);
    // An exponent too large for long is clamped to ±100000, far past any double's range, keeping
    // the sign written in the text.
    if (ec == std::errc::result_out_of_range) exponent = token[i] == '-' ? -100000 : 100000;
    magnitude += exponent;
  }
  return magnitude > 0;
}

}  // namespace

void JsonTextReader::fail(std::string_view description) const {
  throw JsonReadError(fmt::format("{} at line {} column {}", description, line_, column_));
}

char JsonTextReader::take() {
  // UTF-8 continuation bytes do not advance the column, so a two-byte "é" counts as one column; a
  // newline resets the column to 0 until the next character.
  char c = text_[pos_++];
  if (c == '\n') {
    ++line_;
    column_ = 0;
  } else if (!platform::is_utf8_continuation(c)) {
    ++column_;
  }
  return c;
}

std::optional<char> JsonTextReader::peek() {
  while (!at_end()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    take();
  }
  return std::nullopt;
}

void JsonTextReader::expect(char c, std::string_view description, std::string_view at_end_description) {
  auto next = peek();
  if (!next) fail(at_end_description);
  // The character is consumed before the comparison so the fault's column points at the wrong
  // character itself.
  take();
  if (*next != c) fail(description);
}

void JsonTextReader::expect_end() {
  if (!peek()) return;
  take();
  fail("trailing characters");
}

Json JsonTextReader::read_value() {
  auto next = peek();
  if (!next) fail("EOF while parsing a value");
  switch (*next) {
    case '{': return read_object();
    case '[': return read_array();
    case '"': return read_string();
    case 't': return read_literal("true", true);
    case 'f': return read_literal("false", false);
    case 'n': return read_literal("null", nullptr);
    default:
      if (*next == '-' || is_digit(*next)) return read_number();
      // Taken first so that the reported column is that of the offending character.
      take();
      fail("expected value");
  }
}

Json JsonTextReader::read_literal(std::string_view word, Json value) {
  for (char expected : word) {
    if (at_end()) fail("EOF while parsing a value");
    // E.g. "tru" at the end of the text is an EOF fault, and "trux" an ident fault.
    if (take() != expected) fail("expected ident");
  }
  return value;
}

namespace {

std::string_view eof_inside(char close) {
  return close == ']' ? "EOF while parsing a list" : "EOF while parsing an object";
}

}  // namespace

bool JsonTextReader::begin_members(char close) {
  // depth_ rises at each opening and falls only when the matching close is read, here or in
  // next_member, so it counts the containers currently open.
  if (++depth_ > static_cast<int>(platform::JSON_NESTING_LIMIT)) fail("recursion limit exceeded");
  take();
  auto next = peek();
  if (!next) fail(eof_inside(close));
  if (*next != close) return true;
  take();
  --depth_;
  return false;
}

bool JsonTextReader::next_member(char close) {
  auto next = peek();
  if (!next) fail(eof_inside(close));
  take();
  if (*next == close) {
    --depth_;
    return false;
  }
  if (*next != ',') fail(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
  // A `,` directly followed by the close, as in "[1,]", is refused.
  if (peek() == close) {
    take();
    fail("trailing comma");
  }
  return true;
}

void JsonTextReader::skip_value() {
  // The closing characters of the arrays and objects entered, innermost last: a stack of our own,
  // so that depth costs memory in proportion to the text and never the thread's stack.
  std::vector<char> open;
  // Each pass reads one value. For a non-empty container it records the close and, for objects,
  // reads the first key and colon, then loops to the member's value. An empty container's close is
  // read at once, and the empty container counts as a complete value.
  do {
    auto next = peek();
    if (next == '[' || next == '{') {
      char close = *next == '[' ? ']' : '}';
      take();
      auto first = peek();
      if (!first) fail(eof_inside(close));
      if (*first != close) {
        open.push_back(close);
        if (close == '}') {
          read_key();
          expect_colon();
        }
        continue;
      }
      take();
    } else {
      read_value();  // not an array or object, so nothing nested
    }
    // A value is complete: close what it completes, up to the next member.
    while (!open.empty()) {
      char close = open.back();
      auto after = peek();
      if (!after) fail(eof_inside(close));
      take();
      if (*after == close) {
        open.pop_back();
        continue;
      }
      if (*after != ',') fail(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
      if (peek() == close) {
        take();
        fail("trailing comma");
      }
      if (close == '}') {
        read_key();
        expect_colon();
      }
      break;
    }
  } while (!open.empty());
}

std::string JsonTextReader::read_key() {
  auto next = peek();
  if (!next) fail("EOF while parsing an object");
  if (*next != '"') {
    take();
    fail("key must be a string");
  }
  return read_string();
}

void JsonTextReader::expect_colon() { expect(':', "expected `:`", "EOF while parsing an object"); }

Json JsonTextReader::read_array() {
  Json array = Json::array();
  if (!begin_members(']')) return array;
  do array.push_back(read_value());
  while (next_member(']'));
  return array;
}

Json JsonTextReader::read_object() {
  Json object = Json::object();
  if (!begin_members('}')) return object;
  do {
    std::string key = read_key();
    expect_colon();
    object[key] = read_value();  // a repeated key keeps its last value
  } while (next_member('}'));
  return object;
}

std::string JsonTextReader::read_string() {
  take();  // the opening quotation mark
  std::string out;
  while (true) {
    if (at_end()) fail("EOF while parsing a string");
    char c = text_[pos_];
    if (c == '"') {
      take();
      return out;
    }
    if (c == '\\') {
      take();
      append_escape(out);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      take();
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      out += take();
    }
  }
}

unsigned JsonTextReader::read_hex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) fail("EOF while parsing a string");
    char c = take();
    value <<= 4;
    if (is_digit(c)) value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else fail("invalid escape");
  }
  return value;
}

void JsonTextReader::append_escape(std::string& out) {
  if (at_end()) fail("EOF while parsing a string");
  switch (take()) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail("invalid escape");
  }
  std::uint32_t cp = read_hex4();
  // A trailing surrogate may only follow a leading one, so on its own it is refused.
  if (cp >= 0xDC00 && cp <= 0xDFFF) fail("invalid unicode code point");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") {
      if (pos_ + 2 > text_.size()) fail("EOF while parsing a string");
      fail("lone leading surrogate in hex escape");
    }
    take();
    take();
    std::uint32_t low = read_hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  platform::append_utf8(out, cp);
}

Json JsonTextReader::read_number() {
  std::size_t start = pos_;
  bool integral = true;
  auto digits = [this] {
    if (at_end()) fail("EOF while parsing a value");
    if (!is_digit(text_[pos_])) {
      take();
      fail("invalid number");
    }
    while (!at_end() && is_digit(text_[pos_])) take();
  };
  // A leading 0 takes no further integer digits, so "01" ends after "0" and the caller meets the
  // "1". A fraction needs at least one digit, and so does an exponent.
  if (text_[pos_] == '-') take();
  if (!at_end() && text_[pos_] == '0') take();
  else digits();
  if (!at_end() && text_[pos_] == '.') {
    take();
    integral = false;
    digits();
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    take();
    integral = false;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) take();
    digits();
  }
  std::string_view token = text_.substr(start, pos_ - start);
  const char* first = token.data();
  const char* last = first + token.size();

  if (integral) {
    // Negative integral tokens try int64 and others uint64; one that fits neither, e.g.
    // 18446744073709551616, falls through to double.
    if (token.starts_with('-')) {
      std::int64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) return value;
    } else {
      std::uint64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) return value;
    }
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    if (overflows(token)) fail("number out of range");
    // from_chars leaves value unmodified when out of range, so an underflow is set here to a zero
    // carrying the token's sign.
    value = token.starts_with('-') ? -0.0 : 0.0;
  }
  return value;
}

}  // namespace vexo::database_proxy
