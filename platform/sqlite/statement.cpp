/*
 * Prepares single statements and works out the keys under which a result row is written.
 */
#include "platform/sqlite/statement.hpp"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/sqlite/sql_error.hpp"

namespace vexo::platform {

Statement prepare(sqlite3* db, std::string_view sql) {
  // sqlite3_prepare_v2 takes the length as an int, so longer text is refused before the cast could
  // wrap.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw SqlError("string or blob too big");
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // The handle is wrapped before rc is checked. On failure, or for text that holds no statement,
  // raw is null and the wrapper owns nothing.
  Statement statement(raw);
  if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(db));
  return statement;
}

std::vector<ResultColumn> result_columns(sqlite3_stmt* statement) {
  std::vector<ResultColumn> columns;
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    if (!name) throw SqlError("out of memory");
    columns.push_back({name, i});
  }
  // A stable sort keeps equal names in column order, so the merge below keeps the rightmost one:
  // columns a, b, a at 0, 1, 2 give a→2, b→1.
  std::ranges::stable_sort(columns, {}, &ResultColumn::name);
  std::vector<ResultColumn> keys;
  for (auto& column : columns) {
    if (!keys.empty() && keys.back().name == column.name) keys.back() = std::move(column);
    else keys.push_back(std::move(column));
  }
  return keys;
}

}  // namespace vexo::platform
