#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/reply.hpp"
#include "platform/sqlite/database.hpp"

namespace vexo::platform {

struct ExecuteResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

struct BatchStatement {
  std::string query;
  Json values;
};

// One SQLite connection with foreign keys enforced. Used from one thread at a time. Each call runs
// the first statement of its SQL text; text after it is ignored, as on the host's route.
class SqliteConnection {
 public:
  // Creates the file when missing. A file that cannot be written (a read-only disk) is opened
  // read-only. Throws SqlError.
  explicit SqliteConnection(const std::filesystem::path& file);
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  SqliteConnection(SqliteConnection&&) noexcept = default;
  SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

  // Runs the statement to its end, discarding any rows (so "PRAGMA journal_mode=WAL" works).
  // A connection that is read-only is first opened again, so that a disk made writable while the
  // program runs takes writes without a restart.
  // rows_affected is 0 for statements other than INSERT, UPDATE and DELETE; last_insert_id is 0
  // when the statement inserted nothing. Throws SqlError.
  ExecuteResult execute(std::string_view query, const Json& values);

  // Runs the statements in order in one transaction, committed (and synced) once, so that nothing
  // else reaches the file between them. Answers one entry per statement: [rows changed, last
  // inserted row id], or the text of its failure; a statement refused on its own (a constraint)
  // leaves the others standing. A failure that ends the transaction (a full disk, say) stores none
  // of them and throws SqlError, as does a failing commit.
  Json execute_batch(const std::vector<BatchStatement>& statements);

  // The rows as objects keyed by column name in ascending byte order; of two columns with one
  // name, the later one wins. Throws SqlError.
  Json select(std::string_view query, const Json& values);

 private:
  void reopen_if_read_only();
  // Steps the statement to its end; the row id is the one it inserted, else 0.
  ExecuteResult run_to_end(std::string_view query, const Json& values);
  void run_plain(const char* sql);

  std::filesystem::path file_;
  Database db_;
};

}  // namespace vexo::platform
