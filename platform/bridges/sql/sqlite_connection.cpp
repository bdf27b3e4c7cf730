#include "platform/bridges/sql/sqlite_connection.hpp"

#include <string>
#include <utility>

#include "platform/sqlite/sql_error.hpp"
#include "platform/sqlite/sql_values.hpp"
#include "platform/sqlite/statement.hpp"

namespace vexo::platform {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file)
    : file_(file), db_(open_connection(file, kOpenFlags | SQLITE_OPEN_CREATE)) {}

void SqliteConnection::reopen_if_read_only() {
  if (sqlite3_db_readonly(db_.get(), "main") != 1) return;
  // Without CREATE: should the file have gone meanwhile, no empty one takes its place.
  try {
    Database fresh = open_connection(file_, kOpenFlags);
    if (sqlite3_db_readonly(fresh.get(), "main") == 0) db_ = std::move(fresh);
  } catch (const SqlError&) {
    // Still not writable: the statement fails on the connection as it is, with SQLite's own text.
  }
}

ExecuteResult SqliteConnection::execute(std::string_view query, const Json& values) {
  reopen_if_read_only();
  // A long-lived connection keeps the id of an earlier insert; only this statement's counts.
  sqlite3_set_last_insert_rowid(db_.get(), 0);
  return run_to_end(query, values);
}

ExecuteResult SqliteConnection::run_to_end(std::string_view query, const Json& values) {
  auto converted = sql_values_from_json(values);
  Statement statement = prepare(db_.get(), query);
  if (!statement) return {};
  bind_sql_values(statement.get(), converted);

  sqlite3_int64 changes_before = sqlite3_total_changes64(db_.get());
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_.get()));
  bool changed = sqlite3_total_changes64(db_.get()) != changes_before;
  return {changed ? sqlite3_changes64(db_.get()) : 0, sqlite3_last_insert_rowid(db_.get())};
}

void SqliteConnection::run_plain(const char* sql) {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw SqlError(sqlite3_errmsg(db_.get()));
}

Json SqliteConnection::execute_batch(const std::vector<BatchStatement>& statements) {
  reopen_if_read_only();
  // IMMEDIATE: the write lock is taken before the first statement, so none of them meets a busy
  // file half way.
  run_plain("BEGIN IMMEDIATE");
  Json answers = Json::array();
  try {
    for (const BatchStatement& statement : statements) {
      try {
        sqlite3_set_last_insert_rowid(db_.get(), 0);
        ExecuteResult result = run_to_end(statement.query, statement.values);
        answers.push_back(Json::array({result.rows_affected, result.last_insert_id}));
      } catch (const SqlError& e) {
        if (sqlite3_get_autocommit(db_.get())) throw;
        answers.push_back(e.what());
      }
    }
    run_plain("COMMIT");
  } catch (const SqlError&) {
    if (!sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return answers;
}

Json SqliteConnection::select(std::string_view query, const Json& values) {
  auto converted = sql_values_from_json(values);
  Statement statement = prepare(db_.get(), query);
  Json rows = Json::array();
  if (!statement) return rows;
  auto columns = result_columns(statement.get());
  bind_sql_values(statement.get(), converted);

  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    Json row = Json::object();
    for (const auto& column : columns) row.emplace(column.name, column_json(statement.get(), column.index));
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_.get()));
  return rows;
}

}  // namespace vexo::platform
