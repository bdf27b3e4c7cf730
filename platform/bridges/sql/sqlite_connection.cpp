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
  auto converted = sql_values_from_json(values);
  Statement statement = prepare(db_.get(), query);
  if (!statement) return {};
  bind_sql_values(statement.get(), converted);

  // A long-lived connection keeps the id of an earlier insert; only this statement's counts.
  sqlite3_set_last_insert_rowid(db_.get(), 0);
  sqlite3_int64 changes_before = sqlite3_total_changes64(db_.get());
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_.get()));
  bool changed = sqlite3_total_changes64(db_.get()) != changes_before;
  return {changed ? sqlite3_changes64(db_.get()) : 0, sqlite3_last_insert_rowid(db_.get())};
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
