#pragma once

#include <filesystem>

#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"

namespace vexo::network {

// How long a forwarded statement waits for a lock held by another connection.
inline constexpr int HOST_BUSY_TIMEOUT = 5000;  // ms

// Runs the first statement of `query` against the database file on a connection of its own
// (opened, used and closed within the call; the file is created when missing) and answers its
// result. Never throws for a database failure: every failure is a result with success false.
// Blocks its thread: call it on the blocking pool.
database_proxy::DbQueryResult run_host_query(const std::filesystem::path& db_path,
                                             const database_proxy::DbQuery& query);

}  // namespace vexo::network
