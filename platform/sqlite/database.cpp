/*
 * Opens SQLite connections and applies the connection policy in order: busy time-out, foreign
 * keys, then confinement to the file. A file that cannot be opened throws SqlError. A refused
 * foreign-key or confinement setting throws ConnectionPolicyError, whose text names the setting
 * before SQLite's message.
 */
#include "platform/sqlite/database.hpp"

#include <fmt/format.h>
#include <utility>

#include "platform/sqlite/file_confinement.hpp"

namespace vexo::platform {
namespace {

Database open_database(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // Ownership is taken before rc is checked, because sqlite3_open_v2 may return a handle even when
  // it fails, and that handle is then closed as the throw unwinds.
  Database db(raw);
  if (rc != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    // Extended result codes keep the primary code in the low byte, so every CANTOPEN variant gets
    // the path appended.
    if ((rc & 0xFF) == SQLITE_CANTOPEN) message += ": " + file.string();
    throw SqlError(message);
  }
  return db;
}

}  // namespace

ConnectionPolicyError::ConnectionPolicyError(std::string_view setting, std::string sqlite_message)
    : SqlError(fmt::format("{}: {}", setting, sqlite_message)), sqlite_message_(std::move(sqlite_message)) {}

Database open_connection(const std::filesystem::path& file, int flags, const BusyTimeoutRefused& busy_timeout_refused) {
  Database db = open_database(file, flags);
  // A refused time-out is only reported to the callback, when one is given; the connection is
  // still returned.
  if (sqlite3_busy_timeout(db.get(), kBusyTimeoutMs) != SQLITE_OK && busy_timeout_refused)
    busy_timeout_refused(sqlite3_errmsg(db.get()));
  int enforced = 0;
  // The out-parameter reports the value SQLite holds after the call, so SQLITE_OK alone is not
  // taken as proof that foreign keys are on.
  if (sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enforced) != SQLITE_OK || enforced != 1)
    throw ConnectionPolicyError("cannot enforce foreign keys", sqlite3_errmsg(db.get()));
  if (!confine_to_own_file(db.get()))
    throw ConnectionPolicyError("cannot confine the connection to its file", sqlite3_errmsg(db.get()));
  return db;
}

}  // namespace vexo::platform
