#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/shell/reply.hpp"

namespace vexo::database_proxy {

using platform::Json;

// A fault of the JSON reader; what() is the description the user reads.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads JSON text while counting lines and columns, so that every fault can say where it was
// found: " at line {line} column {column}", both from 1. The column is that of the last character
// read (0 when none has been read on the line yet, as at the end of an empty text); columns count
// characters, not bytes.
class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text) : text_(text) {}

  // The next character after white space, left unread; nullopt at the end of the text.
  std::optional<char> peek();

  std::string read_string();
  // Refuses values nested deeper than JSON_NESTING_LIMIT.
  Json read_value();
  // Reads past one value, checking it as read_value does but keeping nothing, at any depth.
  void skip_value();

  // Members of an array (`close` ']') or object ('}'): begin_members reads the opening character
  // and answers whether a member follows; next_member, after each member, answers whether a ','
  // announced another (false once `close` has been read).
  bool begin_members(char close);
  bool next_member(char close);
  // An object's key; then expect_colon() before its value.
  std::string read_key();
  void expect_colon();
  // Reads `c` after white space, or fails with `description` (end of text: `at_end`).
  void expect(char c, std::string_view description, std::string_view at_end);
  // Only white space may follow the value.
  void expect_end();

  [[noreturn]] void fail(std::string_view description) const;

 private:
  Json read_array();
  Json read_object();
  Json read_number();
  Json read_literal(std::string_view word, Json value);
  unsigned read_hex4();
  void append_escape(std::string& out);
  // Reads one byte, counting lines and columns.
  char take();
  bool at_end() const { return pos_ >= text_.size(); }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
  int depth_ = 0;
};

}  // namespace vexo::database_proxy
