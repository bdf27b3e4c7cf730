#pragma once

#include <filesystem>
#include <memory>

#include <sqlite3.h>

namespace vexo::platform {

// How long a connection waits for a lock held by another, so that a writer on the other route
// (the page's own connection, or a statement forwarded to the host) is waited for.
inline constexpr int kBusyTimeoutMs = 5000;

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// Opens the file with `flags` (sqlite3_open_v2's). Throws SqlError with SQLite's message, and the
// file's path after it when the file cannot be opened at all.
Database open_database(const std::filesystem::path& file, int flags);

}  // namespace vexo::platform
