#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"

namespace vexo::network {

// How long a workstation waits for the answer to its statement. A statement still running then
// can no longer be answered to anyone, so the host stops it there.
inline constexpr std::chrono::milliseconds HOST_RESPONSE_LIMIT{15000};

// The longest answer line the host sends, line feed included. A result that would be longer fails
// instead, so that no statement makes the host build an answer of any size; workstations read
// answers up to this length.
inline constexpr std::size_t MAX_RESPONSE_LINE = 32 * 1024 * 1024;

// The failure a result gets when its answer line would pass MAX_RESPONSE_LINE.
std::string result_too_large_text();

// Lets another thread stop a running statement: once `abandoned` is set (its client has gone) or
// `deadline` has passed, SQLite interrupts it, and it fails with SQLite's "interrupted".
struct StatementWatch {
  std::atomic<bool> abandoned{false};
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Runs the first statement of `query` against the database file on a connection of its own
// (opened, used and closed within the call; the file is created when missing) and answers its
// result. Never throws for a database failure: every failure is a result with success false.
// Blocks its thread: call it on the blocking pool.
database_proxy::DbQueryResult run_host_query(const std::filesystem::path& db_path, const database_proxy::DbQuery& query,
                                             const StatementWatch* watch = nullptr);

}  // namespace vexo::network
