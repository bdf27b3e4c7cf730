#include "platform/bridges/sql/sqlite_connection.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bridges/sql/file_confinement.hpp"
#include "platform/bridges/sql/sql_error.hpp"
#include "platform/bridges/sql/sql_values.hpp"

namespace vexo::platform {
namespace {

// The same wait as the host's own connections, so a writer on the other route is waited for.
constexpr int kBusyTimeoutMs = 5000;

struct Finalize {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Null when the text holds no statement (empty, blanks or comments only).
Statement prepare(sqlite3* db, std::string_view query) {
  if (query.size() > static_cast<std::size_t>(INT_MAX)) throw SqlError("string or blob too big");
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw SqlError(sqlite3_errmsg(db));
  }
  return Statement(raw);
}

struct Column {
  std::string name;
  int index;
};

// Result keys in ascending byte order, each with the last column that carries it.
std::vector<Column> result_columns(sqlite3_stmt* statement) {
  std::vector<Column> columns;
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    if (!name) throw SqlError("out of memory");
    columns.push_back({name, i});
  }
  std::ranges::stable_sort(columns, {}, &Column::name);
  std::vector<Column> unique;
  for (auto& column : columns) {
    if (!unique.empty() && unique.back().name == column.name) unique.back() = std::move(column);
    else unique.push_back(std::move(column));
  }
  return unique;
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    if ((rc & 0xFF) == SQLITE_CANTOPEN) message += ": " + file.string();
    throw SqlError(message);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  int enforced = 0;
  if (sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enforced) != SQLITE_OK || enforced != 1) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqlError("cannot enforce foreign keys: " + message);
  }
  if (!confine_to_own_file(db_)) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqlError("cannot confine the connection to its file: " + message);
  }
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

ExecuteResult SqliteConnection::execute(std::string_view query, const Json& values) {
  auto converted = sql_values_from_json(values);
  Statement statement = prepare(db_, query);
  if (!statement) return {};
  bind_sql_values(statement.get(), converted);

  // A long-lived connection keeps the id of an earlier insert; only this statement's counts.
  sqlite3_set_last_insert_rowid(db_, 0);
  sqlite3_int64 changes_before = sqlite3_total_changes64(db_);
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_));
  bool changed = sqlite3_total_changes64(db_) != changes_before;
  return {changed ? sqlite3_changes64(db_) : 0, sqlite3_last_insert_rowid(db_)};
}

Json SqliteConnection::select(std::string_view query, const Json& values) {
  auto converted = sql_values_from_json(values);
  Statement statement = prepare(db_, query);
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
  if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_));
  return rows;
}

}  // namespace vexo::platform
