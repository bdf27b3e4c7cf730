/*
 * Drives a RecordFields from JSON, either text through JsonTextReader or a parsed Json value. Both
 * overloads map object keys to field indexes by name and array elements by position. Each value
 * goes to set(), and any fault it returns becomes a JsonReadError. Both end with finish().
 */
#include "src/database_proxy/record_reader.hpp"

#include <fmt/format.h>
#include <vector>

#include "platform/shell/command_args.hpp"

namespace vexo::database_proxy {
namespace {

std::optional<std::size_t> field_index(const RecordFields& fields, std::string_view key) {
  auto names = fields.names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return i;
  return std::nullopt;
}

std::string invalid_length(const RecordFields& fields, std::size_t length) {
  return fmt::format("invalid length {}, expected {} with {} elements", length, fields.expectation(),
                     fields.names().size());
}

std::string invalid_type(const RecordFields& fields, const Json& value) {
  return fmt::format("invalid type: {}, expected {}", platform::describe_json_value(value), fields.expectation());
}

}  // namespace

void read_record(std::string_view text, RecordFields& fields) {
  JsonTextReader reader(text);
  auto check = [&reader](std::optional<std::string> fault) {
    if (fault) reader.fail(*fault);
  };
  auto next = reader.peek();
  if (next == '{') {
    // seen is indexed like names(), so a known key's second appearance is refused even when its
    // first value was null.
    std::vector<bool> seen(fields.names().size());
    if (reader.begin_members('}')) {
      do {
        std::string key = reader.read_key();
        auto index = field_index(fields, key);
        // Checked before the colon, so the position reported is just after the repeated key.
        if (index && seen[*index]) reader.fail(fmt::format("duplicate field `{}`", key));
        reader.expect_colon();
        if (!index) {
          reader.skip_value();
          continue;
        }
        seen[*index] = true;
        check(fields.set(*index, reader.read_value()));
      } while (reader.next_member('}'));
    }
    check(fields.finish());
  } else if (next == '[') {
    std::size_t count = 0;
    if (reader.begin_members(']')) {
      do {
        Json value = reader.read_value();
        // Elements past the last field are still read and checked, then counted, so the length
        // fault comes after the whole array; e.g. six elements for five fields give "invalid
        // length 6".
        if (count < fields.names().size()) check(fields.set(count, std::move(value)));
        ++count;
      } while (reader.next_member(']'));
    }
    if (count == 0 || count > fields.names().size()) reader.fail(invalid_length(fields, count));
    check(fields.finish());
  } else {
    // The value is read first so that the type fault can describe it.
    Json value = reader.read_value();
    reader.fail(invalid_type(fields, value));
  }
  reader.expect_end();
}

void read_record(const Json& value, RecordFields& fields) {
  auto check = [](std::optional<std::string> fault) {
    if (fault) throw JsonReadError(*fault);
  };
  if (value.is_object()) {
    // Unlike the text form, no seen set is kept here; keys outside names() are passed over.
    for (auto it = value.begin(); it != value.end(); ++it)
      if (auto index = field_index(fields, it.key())) check(fields.set(*index, it.value()));
  } else if (value.is_array()) {
    // The length is checked before any field is set, unlike the text form.
    if (value.empty() || value.size() > fields.names().size())
      throw JsonReadError(invalid_length(fields, value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) check(fields.set(i, value[i]));
  } else {
    throw JsonReadError(invalid_type(fields, value));
  }
  check(fields.finish());
}

}  // namespace vexo::database_proxy
