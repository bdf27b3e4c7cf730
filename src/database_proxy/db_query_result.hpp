#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/reply.hpp"

namespace vexo::database_proxy {

using platform::Json;

// The answer to one DbQuery, in one of three shapes: success with `data` (a Select), success with
// `rows_affected` and `last_insert_id` (an Execute), or failure with `error`.
struct DbQueryResult {
  bool success = false;
  std::optional<Json> data;  // row objects, each with its keys in ascending byte order
  std::optional<std::string> error;
  std::optional<std::uint64_t> rows_affected;
  std::optional<std::int64_t> last_insert_id;

  static DbQueryResult rows(Json data);
  static DbQueryResult changes(std::uint64_t rows_affected, std::int64_t last_insert_id);
  static DbQueryResult failure(std::string error);
};

// Keys in the order success, data, error, rowsAffected, lastInsertId; absent fields left out.
Json to_json(const DbQueryResult& result);
// The same as compact text with no line break: one line of the host protocol.
std::string serialize_db_query_result(const DbQueryResult& result);

// From one line of text. "success" is required; null counts as absent for the other keys;
// unknown keys are dropped; an array of the five fields in order is accepted. Row objects come
// back with their keys in ascending byte order. Throws JsonReadError (with line and column).
DbQueryResult read_db_query_result(std::string_view text);

}  // namespace vexo::database_proxy
