#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "platform/shell/reply.hpp"

namespace vexo::platform {

// A parameter ready to bind. Text points into the JSON it came from, which outlives the statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

// The page's parameter list: null, booleans as 0/1, integers within 64 bits as INTEGER, every other
// number as REAL, strings as TEXT. Arrays and objects have no SQL value and are refused (the host
// refuses them with the same text, so both routes agree). Throws SqlError.
std::vector<SqlValue> sql_values_from_json(const Json& values);

// Binds to the parameters 1, 2, 3 … in order; the count must match the statement's. Throws SqlError.
void bind_sql_values(sqlite3_stmt* statement, const std::vector<SqlValue>& values);

// One result column: INTEGER and REAL as numbers (an infinite REAL as null), TEXT as text with
// invalid UTF-8 replaced, BLOB as base64 text, NULL as null. Throws SqlError.
Json column_json(sqlite3_stmt* statement, int column);

}  // namespace vexo::platform
