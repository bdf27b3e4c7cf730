#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/bridges/sql/sqlite_connection.hpp"
#include "src/network/host_query.hpp"
#include "tests/native/support/sync_recording_vfs.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo {
namespace {

using database_proxy::DbQuery;
using database_proxy::Json;
using database_proxy::QueryKind;

// A write answered as done must already be on the disk: once the call returns, nothing it wrote
// to the write-ahead log may be waiting for a sync that a power cut would forestall.
class DurableCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's own connection stays open while the host's come and go, so no closing
    // connection checkpoints the log and hides an unsynced commit.
    own.execute("PRAGMA journal_mode=WAL", Json::array());
    own.execute("CREATE TABLE finishes(id INTEGER PRIMARY KEY, place INTEGER UNIQUE, bib INTEGER)", Json::array());
  }

  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "vexo.db";
  testing::SyncRecordingVfs vfs;
  platform::SqliteConnection own{file};
};

struct Write {
  const char* label;
  const char* sql;
};

constexpr Write kWrites[] = {
    {"insert", "INSERT INTO finishes(place, bib) VALUES (1, 123)"},
    {"update", "UPDATE finishes SET bib = 124 WHERE place = 1"},
    {"delete", "DELETE FROM finishes WHERE place = 1"},
};

TEST_F(DurableCommitTest, TheBridgesConnectionSyncsEveryCommitBeforeAnswering) {
  for (const Write& write : kWrites) {
    int before = vfs.writes("-wal");
    own.execute(write.sql, Json::array());
    EXPECT_GT(vfs.writes("-wal"), before) << write.label << " wrote nothing to the log";
    EXPECT_EQ(vfs.unsynced_writes("-wal"), 0) << write.label << " was answered before its log was synced";
  }
}

TEST_F(DurableCommitTest, TheHostsConnectionSyncsEveryCommitBeforeAnswering) {
  for (const Write& write : kWrites) {
    int before = vfs.writes("-wal");
    auto result = network::run_host_query(file, DbQuery{write.sql, Json::array(), QueryKind::Execute});
    ASSERT_TRUE(result.success) << write.label << ": " << result.error.value_or("");
    EXPECT_GT(vfs.writes("-wal"), before) << write.label << " wrote nothing to the log";
    EXPECT_EQ(vfs.unsynced_writes("-wal"), 0) << write.label << " was answered before its log was synced";
  }
}

}  // namespace
}  // namespace vexo
