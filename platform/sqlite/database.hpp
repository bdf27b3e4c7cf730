#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "platform/sqlite/sql_error.hpp"

namespace vexo::platform {

// How long a connection waits for a lock held by another, so that a writer on the other route
// (the page's own connection, or a statement forwarded to the host) is waited for.
inline constexpr int kBusyTimeoutMs = 5000;

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// A setting of the connection policy that SQLite refused: what() names the setting before
// SQLite's message, sqlite_message() is SQLite's message alone.
class ConnectionPolicyError : public SqlError {
 public:
  ConnectionPolicyError(std::string_view setting, std::string sqlite_message);
  const std::string& sqlite_message() const { return sqlite_message_; }

 private:
  std::string sqlite_message_;
};

// Told SQLite's message when the busy time-out could not be set; the connection is used all the
// same.
using BusyTimeoutRefused = std::function<void(std::string_view sqlite_message)>;

// Opens the file with `flags` (sqlite3_open_v2's) for SQL from the page or from a peer: with a
// busy time-out of kBusyTimeoutMs, foreign keys enforced, and confined to its own file
// (confine_to_own_file). Throws SqlError with SQLite's message, and the file's path after it
// when the file cannot be opened at all; ConnectionPolicyError when a setting is refused.
Database open_connection(const std::filesystem::path& file, int flags,
                         const BusyTimeoutRefused& busy_timeout_refused = {});

}  // namespace vexo::platform
