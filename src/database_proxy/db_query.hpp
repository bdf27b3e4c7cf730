#pragma once

#include <string>
#include <string_view>

#include "platform/shell/reply.hpp"

namespace vexo::database_proxy {

using platform::Json;

// Select answers rows; Execute answers the changed-row count and the last inserted row id.
enum class QueryKind { Select, Execute };

// "select" or "execute", as written in JSON.
std::string_view to_string(QueryKind kind);
// "Select" or "Execute", for log lines.
std::string_view display_name(QueryKind kind);

// One statement to run on the host.
struct DbQuery {
  std::string sql;
  Json params = Json::array();  // bound by position; whether they bind is decided when it runs
  QueryKind kind = QueryKind::Execute;
};

// From one line of text: {"sql":…,"params":…,"kind":…} with the keys in any order and unknown
// keys skipped, or [sql, params, kind] with trailing elements optional. "kind" is "select",
// "execute", or a one-key object naming either with a null value. Throws JsonReadError with the
// description and " at line {line} column {column}".
DbQuery read_db_query(std::string_view text);
// The same rules over a parsed value (a command argument); the description carries no position.
DbQuery read_db_query(const Json& value);

// Compact, keys in the order sql, params, kind.
std::string write_db_query(const DbQuery& query);

}  // namespace vexo::database_proxy
