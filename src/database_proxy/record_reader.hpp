#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/database_proxy/json_text_reader.hpp"

namespace vexo::database_proxy {

// A record that is read from JSON either as an object of named fields (any order, unknown keys
// skipped whatever their value, a known key given twice a fault) or as an array of its fields in
// field order (trailing fields may be left out; an empty array is a fault).
class RecordFields {
 public:
  virtual ~RecordFields() = default;
  // The expectation named in faults, e.g. "struct DbQuery".
  virtual std::string_view expectation() const = 0;
  virtual std::span<const std::string_view> names() const = 0;
  // Takes the value of field `index`; answers the fault's description when it does not fit.
  virtual std::optional<std::string> set(std::size_t index, Json value) = 0;
  // After the last field: the fault of a missing required field, if any.
  virtual std::optional<std::string> finish() = 0;
};

// From the whole of `text` (white space around the value allowed). Throws JsonReadError whose
// description ends in " at line {line} column {column}".
void read_record(std::string_view text, RecordFields& fields);

// From a parsed value. Throws JsonReadError with the bare description.
void read_record(const Json& value, RecordFields& fields);

}  // namespace vexo::database_proxy
