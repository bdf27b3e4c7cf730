/*
 * Converts the page's JSON parameters into SQLite bindings, and result columns back into JSON.
 * sql_values_from_json maps each element to an SqlValue. bind_sql_values then checks the count
 * against the statement and binds the values in order. column_json reads one column of the current
 * row. Text parameters are views into the caller's JSON, so that JSON must stay alive as long as
 * the statement uses the bound text.
 */
#include "platform/sqlite/sql_values.hpp"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <string>

#include "platform/sqlite/sql_error.hpp"
#include "platform/text/base64.hpp"
#include "platform/text/utf8_decode.hpp"

namespace vexo::platform {
namespace {

SqlValue sql_value(const Json& value, std::size_t index) {
  switch (value.type()) {
    case Json::value_t::null: return nullptr;
    // SQLite has no boolean type, so true binds as 1 and false as 0.
    case Json::value_t::boolean: return std::int64_t{value.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      auto n = value.get<std::uint64_t>();
      if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(n);
      // Above the int64 range the value becomes REAL and may lose precision; 2^63 binds as
      // 9.223372036854775808e18.
      return static_cast<double>(n);
    }
    case Json::value_t::number_float: return value.get<double>();
    // This is a view into the JSON's own string, not a copy.
    case Json::value_t::string: return std::string_view(value.get_ref<const std::string&>());
    default:
      // Keys in ascending order, as every key/value map the program writes.
      throw SqlError(
          fmt::format("param {}: unsupported JSON type for SQLite ({})", index, nlohmann::json(value).dump()));
  }
}

// The message SQLite last recorded on the statement's connection.
std::string last_error(sqlite3_stmt* statement) { return sqlite3_errmsg(sqlite3_db_handle(statement)); }

}  // namespace

std::vector<SqlValue> sql_values_from_json(const Json& values) {
  std::vector<SqlValue> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out.push_back(sql_value(values[i], i));
  return out;
}

void bind_sql_values(sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
  auto needed = static_cast<std::size_t>(sqlite3_bind_parameter_count(statement));
  if (values.size() != needed) {
    // The count reported never exceeds needed + 1. With 2 needed and 5 passed, the text reads "Got
    // 3, needed 2"; with 1 passed, it reads "Got 1, needed 2".
    std::size_t given = values.size() < needed ? values.size() : needed + 1;
    throw SqlError(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", given, needed));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so element 0 binds to ?1.
    int index = static_cast<int>(i + 1);
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(statement, index);
          else if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(statement, index, v);
          else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(statement, index, v);
          else return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        },
        values[i]);
    if (rc != SQLITE_OK) throw SqlError(last_error(statement));
  }
}

Json column_json(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(statement, column);
      // JSON has no form for infinity, so an infinite REAL comes back as null instead of a number.
      return std::isfinite(v) ? Json(v) : Json(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // A null pointer for a TEXT column means SQLite could not produce the text, and this is
      // reported as an error instead of being read.
      if (!text) throw SqlError(last_error(statement));
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return utf8_decode_without_bom(std::string_view(text, size));
    }
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(statement, column);
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      // A zero-length blob may come back as a null pointer and is then encoded as ""; a null
      // pointer is an error only when there are bytes to read.
      if (!blob && size > 0) throw SqlError(last_error(statement));
      return base64_encode(std::string_view(static_cast<const char*>(blob), size));
    }
    // SQLITE_NULL, and any other type code, becomes null.
    default: return nullptr;
  }
}

}  // namespace vexo::platform
