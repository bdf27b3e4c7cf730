#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

namespace vexo::platform {

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Only the first statement of the text; whatever follows it is ignored. Null when the text holds
// no statement (empty, blanks or comments only). Throws SqlError with SQLite's message.
Statement prepare(sqlite3* db, std::string_view sql);

struct ResultColumn {
  std::string name;
  int index;
};

// The keys of a result row in ascending byte order, each with the last column that carries it.
// Throws SqlError.
std::vector<ResultColumn> result_columns(sqlite3_stmt* statement);

}  // namespace vexo::platform
