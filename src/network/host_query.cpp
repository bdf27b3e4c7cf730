/*
 * Runs one query against the host's SQLite file and turns it into a DbQueryResult. run_host_query
 * opens a new connection per call and may install a progress handler that interrupts the statement
 * once its watch is abandoned or past its deadline. It then converts the JSON parameters and hands
 * off to run_select or run_execute. The helpers report failures by throwing Failure with the full
 * text, which run_host_query catches and returns as a failure result.
 */
#include "src/network/host_query.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/sqlite/database.hpp"
#include "platform/sqlite/sql_error.hpp"
#include "platform/sqlite/sql_values.hpp"
#include "platform/sqlite/statement.hpp"
#include "src/network/diagnostics.hpp"
#include "src/network/quoted_path.hpp"

namespace vexo::network {
namespace {

using database_proxy::DbQuery;
using database_proxy::DbQueryResult;
using database_proxy::Json;
using database_proxy::QueryKind;

using platform::Database;
using platform::ResultColumn;
using platform::SqlError;
using platform::Statement;

// A query that ends early, carrying the result's whole error text.
struct Failure {
  std::string error;
};

constexpr std::string_view RETURNED_ROWS_TEXT = "Execute returned results - did you mean to call query?";

// How many virtual machine steps a statement takes between two looks at its watch.
constexpr int STEPS_BETWEEN_CHECKS = 1000;

// SQLite calls this every STEPS_BETWEEN_CHECKS steps; a nonzero return interrupts the running
// statement, which then fails and surfaces as a failure text.
int interrupt_when_watched(void* watched) {
  const auto& watch = *static_cast<const StatementWatch*>(watched);
  return watch.abandoned.load(std::memory_order_relaxed) || std::chrono::steady_clock::now() >= watch.deadline;
}

Database open_host_connection(const std::filesystem::path& db_path) {
  // The connection lives only inside one run_host_query call, so SQLite's per-connection mutex is
  // switched off; EXRESCODE makes errors carry extended result codes.
  constexpr int OPEN_FLAGS =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  auto open_failure = [&](std::string_view description) {
    return Failure{fmt::format("Failed to open DB at {}: {}", quoted_path(db_path), description)};
  };
  try {
    // A refused busy_timeout is only logged, and the connection is still used without it.
    return platform::open_connection(db_path, OPEN_FLAGS, [](std::string_view refused) {
      network_log(fmt::format("Failed to set busy_timeout: {}", refused));
    });
  } catch (const platform::ConnectionPolicyError& e) {
    // Both kinds of open failure read 'Failed to open DB at <quoted path>: …'; the policy error
    // contributes SQLite's own message.
    throw open_failure(e.sqlite_message());
  } catch (const SqlError& e) {
    throw open_failure(e.what());
  }
}

// On failure throws `prefix` and SQLite's message.
Statement prepare(sqlite3* db, const std::string& sql, std::string_view prefix) {
  try {
    return platform::prepare(db, sql);
  } catch (const SqlError& e) {
    throw Failure{fmt::format("{}{}", prefix, e.what())};
  }
}

void bind_values(sqlite3_stmt* statement, const std::vector<platform::SqlValue>& values, std::string_view prefix) {
  try {
    platform::bind_sql_values(statement, values);
  } catch (const SqlError& e) {
    throw Failure{fmt::format("{}{}", prefix, e.what())};
  }
}

// Column names and indexes are read once, before stepping; a failure here is worded as a SELECT
// preparation failure.
std::vector<ResultColumn> row_keys(sqlite3_stmt* statement) {
  try {
    return platform::result_columns(statement);
  } catch (const SqlError& e) {
    throw Failure{fmt::format("Failed to prepare SELECT: {}", e.what())};
  }
}

// At least the bytes that the column's value takes in the answer line, learnt without converting
// the value (a zeroblob stays unexpanded).
std::size_t answer_bytes(sqlite3_stmt* statement, int index) {
  // TEXT counts its bytes, and BLOB counts the length of base64 text for its bytes, e.g. 10 bytes
  // → (10+2)/3*4 = 16. Integers, reals and NULL count the 1 byte that is the least they take.
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_TEXT: return static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
    case SQLITE_BLOB: return (static_cast<std::size_t>(sqlite3_column_bytes(statement, index)) + 2) / 3 * 4;
    default: return 1;
  }
}

DbQueryResult run_select(sqlite3* db, const DbQuery& query, const std::vector<platform::SqlValue>& values) {
  Statement statement = prepare(db, query.sql, "Failed to prepare SELECT: ");
  Json rows = Json::array();
  // An empty Statement, as for SQL with nothing to run, answers an empty row list.
  if (!statement) return DbQueryResult::rows(std::move(rows));
  auto keys = row_keys(statement.get());
  bind_values(statement.get(), values, "SELECT failed: ");
  std::size_t answer_size = 0;
  while (true) {
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw Failure{fmt::format("Row read failed: {}", sqlite3_errmsg(db))};
    // Each column adds its name plus 4 bytes (two quotes, a colon, a separator) and its value. The
    // total runs across all rows, so three columns with 2-byte names and 10-byte texts add 3 ×
    // (2+4+10) = 48 per row.
    for (const ResultColumn& key : keys) answer_size += key.name.size() + 4 + answer_bytes(statement.get(), key.index);
    // The size is checked before the row is converted, so an oversized answer is refused without
    // being built.
    if (answer_size > MAX_RESPONSE_LINE) throw Failure{result_too_large_text()};
    Json row = Json::object();
    for (const ResultColumn& key : keys) {
      try {
        row.emplace(key.name, platform::column_json(statement.get(), key.index));
      } catch (const SqlError& e) {
        throw Failure{fmt::format("Column read failed: {}", e.what())};
      }
    }
    rows.push_back(std::move(row));
  }
  return DbQueryResult::rows(std::move(rows));
}

DbQueryResult run_execute(sqlite3* db, const DbQuery& query, const std::vector<platform::SqlValue>& values) {
  constexpr std::string_view EXECUTE_FAILED = "Execute failed: ";
  Statement statement = prepare(db, query.sql, EXECUTE_FAILED);
  if (!statement) return DbQueryResult::changes(0, 0);
  // A writing statement that answers rows (INSERT … RETURNING) would commit its change before the
  // rows could be refused; refuse it before it runs, so the failure leaves nothing behind.
  if (sqlite3_column_count(statement.get()) > 0 && !sqlite3_stmt_readonly(statement.get()))
    throw Failure{fmt::format("{}{}", EXECUTE_FAILED, RETURNED_ROWS_TEXT)};
  bind_values(statement.get(), values, EXECUTE_FAILED);
  int rc = sqlite3_step(statement.get());
  // This is reached only by a read-only statement with columns, such as a SELECT sent as an
  // execute. It is reset before being refused and, being read-only, has changed nothing.
  if (rc == SQLITE_ROW) {
    sqlite3_reset(statement.get());
    throw Failure{fmt::format("{}{}", EXECUTE_FAILED, RETURNED_ROWS_TEXT)};
  }
  if (rc != SQLITE_DONE) throw Failure{fmt::format("{}{}", EXECUTE_FAILED, sqlite3_errmsg(db))};
  if (sqlite3_reset(statement.get()) != SQLITE_OK)
    throw Failure{fmt::format("{}{}", EXECUTE_FAILED, sqlite3_errmsg(db))};
  // The connection is new, so both counts belong to this statement alone.
  return DbQueryResult::changes(static_cast<std::uint64_t>(sqlite3_changes64(db)), sqlite3_last_insert_rowid(db));
}

}  // namespace

std::string result_too_large_text() {
  return fmt::format("Result too large: an answer may hold at most {} bytes", MAX_RESPONSE_LINE);
}

DbQueryResult run_host_query(const std::filesystem::path& db_path, const DbQuery& query, const StatementWatch* watch) {
  try {
    Database db = open_host_connection(db_path);
    // Without a watch, the statement runs with no interrupt check and no deadline.
    if (watch)
      sqlite3_progress_handler(db.get(), STEPS_BETWEEN_CHECKS, interrupt_when_watched,
                               const_cast<StatementWatch*>(watch));
    std::vector<platform::SqlValue> values;
    try {
      // A parameter conversion failure returns the SqlError's own text with no prefix, unlike
      // prepare and bind failures.
      values = platform::sql_values_from_json(query.params);
    } catch (const SqlError& e) {
      return DbQueryResult::failure(e.what());
    }
    // Every kind other than Select goes to run_execute.
    return query.kind == QueryKind::Select ? run_select(db.get(), query, values) : run_execute(db.get(), query, values);
  } catch (Failure& failure) {
    return DbQueryResult::failure(std::move(failure.error));
  }
}

}  // namespace vexo::network
