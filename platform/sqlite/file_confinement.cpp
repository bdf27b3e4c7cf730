/*
 * Confines a connection to its file in three ways: an authorizer that denies attaching and
 * detaching, an attach limit of zero, and extension loading switched off and read back to check
 * it.
 */
#include "platform/sqlite/file_confinement.hpp"

namespace vexo::platform {
namespace {

// Only the action code is looked at; every action other than ATTACH and DETACH is allowed.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

bool confine_to_own_file(sqlite3* db) {
  int loading = 1;
  if (sqlite3_set_authorizer(db, authorize, nullptr) != SQLITE_OK) return false;
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  return sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &loading) == SQLITE_OK && loading == 0;
}

}  // namespace vexo::platform
