#include "platform/sqlite/database.hpp"

#include <string>

#include "platform/sqlite/sql_error.hpp"

namespace vexo::platform {

Database open_database(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    if ((rc & 0xFF) == SQLITE_CANTOPEN) message += ": " + file.string();
    throw SqlError(message);
  }
  return db;
}

}  // namespace vexo::platform
