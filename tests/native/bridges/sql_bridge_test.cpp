/*
 * Exercises the sql bridge through BridgeHarness. Each fixture test adds the bridge, loads
 * sqlite:vexo.db into a fresh TempConfigHome, then sends plugin:sql|load, execute, select and
 * close calls and checks the JSON value or the error text of each. Execute answers a two-element
 * array, which the cases show to be the rows changed by that one statement and then the row id of
 * an insert or 0. Select answers an array of objects keyed by column name. Calls made with
 * harness.start return futures, so the concurrency tests can queue many statements before reading
 * any answer; the preload tests build their own harness from a configuration object and check what
 * adding the bridge throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <future>
#include <thread>
#include <vector>

#include "platform/bridges/bridges.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// The connection text SetUp loads for every fixture test; its file part resolves inside
// config_dir(), as LoadCreatesTheFileInTheConfigurationFolder checks.
constexpr const char* kDb = "sqlite:vexo.db";

// Each test starts with kDb already open; the execute and select wrappers always send a values
// key, an empty array by default.
class SqlBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.add(platform::make_sql_bridge());
    // A fatal failure in SetUp keeps gtest from running the test body, so no test runs against a
    // database that did not load.
    ASSERT_EQ(value_of(harness.call("plugin:sql|load", {{"db", kDb}})), kDb);
  }

  // The folder relative names are resolved against: the temporary home joined with the app's
  // identifier.
  std::filesystem::path config_dir() const { return home.path() / harness.config().identifier; }

  // Sending an empty array rather than leaving the key out is what these wrappers cover;
  // ValuesMayBeLeftOutWhenTheStatementTakesNone covers the missing key.
  Outcome execute(const std::string& query, Json values = Json::array()) {
    return harness.call("plugin:sql|execute", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }
  Outcome select(const std::string& query, Json values = Json::array()) {
    return harness.call("plugin:sql|select", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }

  TempConfigHome home;
  BridgeHarness harness;
};

TEST_F(SqlBridgeTest, LoadCreatesTheFileInTheConfigurationFolder) {
  EXPECT_TRUE(std::filesystem::is_regular_file(config_dir() / "vexo.db"));
  // The sub folder does not exist yet, so a successful load shows that missing folders on the path
  // are created along with the file.
  EXPECT_EQ(value_of(harness.call("plugin:sql|load", {{"db", "sqlite:sub/other.db"}})), "sqlite:sub/other.db");
  EXPECT_TRUE(std::filesystem::is_regular_file(config_dir() / "sub" / "other.db"));
}

TEST_F(SqlBridgeTest, ExecuteAndSelectRoundTrip) {
  // A CREATE changes no rows and inserts nothing, so both numbers are 0.
  EXPECT_EQ(value_of(execute("CREATE TABLE teams (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, short_code TEXT)")),
            Json::array({0, 0}));
  // First insert into an AUTOINCREMENT table: one row changed, row id 1.
  EXPECT_EQ(value_of(execute("INSERT INTO teams (name, short_code) VALUES (?, ?)", {"Harriers", "HAR"})),
            Json::array({1, 1}));
  // nullptr binds SQL NULL, which the select below reads back as JSON null.
  EXPECT_EQ(value_of(execute("INSERT INTO teams (name, short_code) VALUES (?, ?)", {"Striders", nullptr})),
            Json::array({1, 2}));

  // Binding 1 to id >= ? matches both rows; ORDER BY fixes their order so the whole dump can be
  // compared as text.
  Json rows = value_of(select("SELECT short_code, name, id FROM teams WHERE id >= ? ORDER BY id", {1}));
  // Keys in ascending byte order, whatever the column order.
  EXPECT_EQ(rows.dump(),
            R"([{"id":1,"name":"Harriers","short_code":"HAR"},{"id":2,"name":"Striders","short_code":null}])");
  // No matching row gives an empty array, not null and not an error.
  EXPECT_EQ(value_of(select("SELECT * FROM teams WHERE id = ?", {99})), Json::array());
}

TEST_F(SqlBridgeTest, ExecuteCountsOnlyWhatThisStatementChanged) {
  ASSERT_TRUE(execute("CREATE TABLE t (id INTEGER PRIMARY KEY, x INTEGER)").ok());
  // One statement inserting three rows counts 3 changes and reports the last row id, 3.
  EXPECT_EQ(value_of(execute("INSERT INTO t (x) VALUES (1), (2), (3)")), Json::array({3, 3}));
  // x holds 1, 2, 3, so x > 1 matches two rows; an UPDATE reports row id 0.
  EXPECT_EQ(value_of(execute("UPDATE t SET x = x + 1 WHERE x > 1")), Json::array({2, 0}));
  // Nothing matches, and the count is 0 rather than the previous statement's 2.
  EXPECT_EQ(value_of(execute("UPDATE t SET x = 0 WHERE x > 100")), Json::array({0, 0}));
  // An insert that inserts nothing reports no row id, not the previous insert's.
  ASSERT_TRUE(execute("CREATE UNIQUE INDEX t_x ON t (x)").ok());
  // After the update x holds 1, 3, 4, so inserting 4 collides with the unique index and is
  // ignored: 0 changes, row id 0.
  EXPECT_EQ(value_of(execute("INSERT OR IGNORE INTO t (x) VALUES (4)")), Json::array({0, 0}));
  // All three rows go; a DELETE reports row id 0.
  EXPECT_EQ(value_of(execute("DELETE FROM t")), Json::array({3, 0}));
}

TEST_F(SqlBridgeTest, WriteAheadLoggingCanBeSwitchedOnThroughExecute) {
  EXPECT_EQ(value_of(execute("PRAGMA journal_mode=WAL")), Json::array({0, 0}));
  EXPECT_EQ(value_of(select("PRAGMA journal_mode")).dump(), R"([{"journal_mode":"wal"}])");
}

// Each case binds one JSON value as ?1 and reads back both typeof and the value, so the SQLite
// storage type and the JSON type of the round trip are checked separately.
TEST_F(SqlBridgeTest, ParametersConvertToSqlValues) {
  struct Case {
    Json value;
    const char* type;
    Json stored;
  };
  // Booleans are stored as the integers 1 and 0, and both int64 extremes stay integers;
  // 9223372036854775808 is one past the int64 maximum, so it can only be stored as a real.
  const Case cases[] = {
      {nullptr, "null", nullptr},
      {true, "integer", 1},
      {false, "integer", 0},
      {42, "integer", 42},
      {-7, "integer", -7},
      {Json(std::numeric_limits<std::int64_t>::min()), "integer", Json(std::numeric_limits<std::int64_t>::min())},
      {Json(std::numeric_limits<std::int64_t>::max()), "integer", Json(std::numeric_limits<std::int64_t>::max())},
      {Json(9223372036854775808ULL), "real", 9223372036854775808.0},
      {2.0, "real", 2.0},
      {-0.25, "real", -0.25},
      {"Brackenfold", "text", "Brackenfold"},
      {"", "text", ""},
      {"Zoë — 5 km ✓", "text", "Zoë — 5 km ✓"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // ?1 appears twice but takes a single value, so the values array holds one element.
    Json rows = value_of(select("SELECT typeof(?1) AS type, ?1 AS value", {c.value}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["type"], c.type);
    EXPECT_EQ(rows[0]["value"], c.stored);
    // Comparing JSON types as well keeps an integer 2 from passing for the real 2.0.
    EXPECT_EQ(rows[0]["value"].type(), c.stored.type());
  }
}

TEST_F(SqlBridgeTest, ColumnsConvertToJson) {
  // 9e999 and -9e999 overflow to infinities in SQLite, which JSON cannot hold, so both come back
  // as null; the CAST makes invalid UTF-8 bytes into a text value.
  Json rows = value_of(
      select("SELECT 7 AS i, 1.5 AS r, 'x' AS t, NULL AS n, X'00FF10' AS b, X'' AS e, 9e999 AS inf, -9e999 AS ninf, "
             "CAST(X'41FF42E282' AS TEXT) AS bad"));
  EXPECT_EQ(rows.dump(),
            "[{\"b\":\"AP8Q\",\"bad\":\"A\uFFFDB\uFFFD\",\"e\":\"\",\"i\":7,\"inf\":null,\"n\":null,"
            "\"ninf\":null,\"r\":1.5,\"t\":\"x\"}]");
}

TEST_F(SqlBridgeTest, OfTwoColumnsWithOneNameTheLaterWins) {
  // Each row becomes one object keyed by column name, so a repeated name keeps the value of its
  // rightmost column.
  EXPECT_EQ(value_of(select("SELECT 1 AS a, 2 AS b, 3 AS a")).dump(), R"([{"a":3,"b":2}])");
}

TEST_F(SqlBridgeTest, ForeignKeysAreEnforced) {
  ASSERT_TRUE(execute("CREATE TABLE meetings (id INTEGER PRIMARY KEY)").ok());
  ASSERT_TRUE(execute("CREATE TABLE teams (id INTEGER PRIMARY KEY, meeting_id INTEGER NOT NULL "
                      "REFERENCES meetings(id) ON DELETE CASCADE)")
                  .ok());
  ASSERT_TRUE(execute("CREATE TABLE athletes (id INTEGER PRIMARY KEY, team_id INTEGER "
                      "REFERENCES teams(id) ON DELETE SET NULL)")
                  .ok());
  ASSERT_TRUE(execute("INSERT INTO meetings (id) VALUES (1), (2)").ok());
  ASSERT_TRUE(execute("INSERT INTO teams (id, meeting_id) VALUES (10, 1), (11, 1), (20, 2)").ok());
  ASSERT_TRUE(execute("INSERT INTO athletes (id, team_id) VALUES (100, 10)").ok());

  // Meeting 3 does not exist; SQLite checks foreign keys only on a connection that turns them on,
  // so this error shows the loaded connection has them on.
  EXPECT_EQ(error_of(execute("INSERT INTO teams (id, meeting_id) VALUES (30, ?)", {3})),
            "FOREIGN KEY constraint failed");
  // The cascade is not counted as rows of this statement.
  EXPECT_EQ(value_of(execute("DELETE FROM meetings WHERE id = ?", {1})), Json::array({1, 0}));
  // Deleting meeting 1 cascaded to teams 10 and 11, leaving only 20.
  EXPECT_EQ(value_of(select("SELECT id FROM teams")).dump(), R"([{"id":20}])");
  // Removing team 10 set athlete 100's team_id to NULL through ON DELETE SET NULL.
  EXPECT_EQ(value_of(select("SELECT id, team_id FROM athletes")).dump(), R"([{"id":100,"team_id":null}])");
}

TEST_F(SqlBridgeTest, FailuresAnswerSqlitesText) {
  ASSERT_TRUE(execute("CREATE TABLE teams (id INTEGER PRIMARY KEY, meeting_id INTEGER, short_code TEXT NOT NULL, "
                      "gender TEXT CHECK (gender IN ('M','F','X')), UNIQUE (meeting_id, short_code))")
                  .ok());
  ASSERT_TRUE(execute("INSERT INTO teams (meeting_id, short_code) VALUES (1, 'HAR')").ok());

  struct Case {
    const char* query;
    Json values;
    const char* text;
  };
  // In the parameter-count texts, "Got" is the number of values sent and "needed" the statement's
  // placeholder count; arrays and objects are refused with the zero-based index of the parameter,
  // and the object is shown with its keys sorted.
  const Case cases[] = {
      {"INSERT INTO teams (meeting_id, short_code) VALUES (?, ?)",
       {1, "HAR"},
       "UNIQUE constraint failed: teams.meeting_id, teams.short_code"},
      {"INSERT INTO teams (meeting_id, short_code) VALUES (1, NULL)", Json::array(),
       "NOT NULL constraint failed: teams.short_code"},
      {"INSERT INTO teams (meeting_id, short_code, gender) VALUES (1, 'B', 'x')", Json::array(),
       "CHECK constraint failed: gender IN ('M','F','X')"},
      {"SELEC 1", Json::array(), "near \"SELEC\": syntax error"},
      {"SELECT * FROM nope", Json::array(), "no such table: nope"},
      {"SELECT ?, ?", {1, 2, 3, 4, 5}, "Wrong number of parameters passed to query. Got 3, needed 2"},
      {"SELECT ?, ?", {1}, "Wrong number of parameters passed to query. Got 1, needed 2"},
      {"SELECT ?", {Json::array({1, 2})}, "param 0: unsupported JSON type for SQLite ([1,2])"},
      {"SELECT ?, ?", {1, {{"b", 1}, {"a", 2}}}, R"(param 1: unsupported JSON type for SQLite ({"a":2,"b":1}))"},
  };
  // Each case goes through both execute and select, which must fail with the same text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(error_of(execute(c.query, c.values)), c.text);
    EXPECT_EQ(error_of(select(c.query, c.values)), c.text);
  }
  // A failed statement leaves the connection usable and changes nothing.
  EXPECT_EQ(value_of(select("SELECT count(*) AS n FROM teams")).dump(), R"([{"n":1}])");
}

TEST_F(SqlBridgeTest, StatementsReachOnlyTheLoadedFile) {
  // other.db is open through the bridge too, so the ATTACH below is refused even though it names a
  // file the bridge itself opened.
  ASSERT_EQ(value_of(harness.call("plugin:sql|load", {{"db", "sqlite:other.db"}})), "sqlite:other.db");
  auto other = config_dir() / "other.db";
  auto copy = home.path() / "copy.db";
  const std::pair<std::string, const char*> refused[] = {
      {"ATTACH '" + other.string() + "' AS o", "not authorized"},
      {"DETACH main", "not authorized"},
      {"VACUUM INTO '" + copy.string() + "'", "authorization denied"},  // when it attaches its target
      {"SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6')", "no such function: load_extension"},
  };
  // Every refusal must hold for both commands, as select runs the same statement text as execute.
  for (const auto& [query, text] : refused) {
    EXPECT_EQ(error_of(execute(query)), text) << query;
    EXPECT_EQ(error_of(select(query)), text) << query;
  }
  // The refused VACUUM INTO left no copy behind.
  EXPECT_FALSE(std::filesystem::exists(copy));
  // After all the refusals the connection still runs an ordinary statement.
  EXPECT_TRUE(execute("CREATE TABLE t(x)").ok());
}

TEST_F(SqlBridgeTest, ArgumentsAndConnectionTextsAreChecked) {
  struct Case {
    const char* name;
    Json args;
    const char* text;
  };
  // Path checks refuse an empty file part, an absolute path, any .. that climbs out of the folder
  // and a name ending in a folder; argument checks report a missing key or a wrong type with the
  // command's name.
  const Case cases[] = {
      {"plugin:sql|execute",
       {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
       "Database sqlite:other.db is not loaded"},
      {"plugin:sql|select",
       {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
       "Database sqlite:other.db is not loaded"},
      {"plugin:sql|close", {{"db", "sqlite:other.db"}}, "Database sqlite:other.db is not loaded"},
      {"plugin:sql|load",
       {{"db", "postgres://localhost/vexo"}},
       "Unsupported database postgres://localhost/vexo: only sqlite:<file> is supported"},
      {"plugin:sql|load", {{"db", "sqlite:"}}, "The database sqlite: names no file"},
      {"plugin:sql|load",
       {{"db", "sqlite:../vexo.db"}},
       "The database sqlite:../vexo.db must name a file inside the configuration folder"},
      {"plugin:sql|load",
       {{"db", "sqlite:a/../../vexo.db"}},
       "The database sqlite:a/../../vexo.db must name a file inside the configuration folder"},
      {"plugin:sql|load",
       {{"db", "sqlite:/tmp/vexo.db"}},
       "The database sqlite:/tmp/vexo.db must name a file inside the configuration folder"},
      {"plugin:sql|load",
       {{"db", "sqlite:sub/"}},
       "The database sqlite:sub/ must name a file inside the configuration folder"},
      {"plugin:sql|load", Json::object(), "invalid args `db` for command `load`: command load missing required key db"},
      {"plugin:sql|execute",
       {{"db", kDb}},
       "invalid args `query` for command `execute`: command execute missing required key query"},
      {"plugin:sql|select",
       {{"db", kDb}, {"query", 5}},
       "invalid args `query` for command `select`: invalid type: integer `5`, expected a string"},
      {"plugin:sql|execute",
       {{"db", kDb}, {"query", "SELECT ?"}, {"values", "x"}},
       "invalid args `values` for command `execute`: invalid type: string \"x\", expected a sequence"},
      {"plugin:sql|vacuum", {{"db", kDb}}, "Command plugin:sql|vacuum not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(error_of(harness.call(c.name, c.args)), c.text);
  }
  // None of the refused loads created a file, checked at the path sqlite:../vexo.db would have
  // reached.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "vexo.db"));
}

TEST_F(SqlBridgeTest, ValuesMayBeLeftOutWhenTheStatementTakesNone) {
  // No values key is sent at all, unlike the fixture's wrappers.
  EXPECT_EQ(value_of(harness.call("plugin:sql|select", {{"db", kDb}, {"query", "SELECT 1 AS one"}})).dump(),
            R"([{"one":1}])");
}

TEST_F(SqlBridgeTest, OnlyTheFirstStatementRuns) {
  ASSERT_TRUE(execute("CREATE TABLE t (x INTEGER)").ok());
  // Only the first INSERT runs and takes the one value: one change, row id 1. The text after the
  // semicolon is ignored rather than refused.
  EXPECT_EQ(value_of(execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (2)", {1})), Json::array({1, 1}));
  // The rows returned are those of the first statement; the DROP after the semicolon is not run.
  EXPECT_EQ(value_of(select("SELECT x FROM t; DROP TABLE t")).dump(), R"([{"x":1}])");
  // Blank text or text that is only a comment holds no statement: execute answers [0, 0] and
  // select an empty array.
  EXPECT_EQ(value_of(execute("   ")), Json::array({0, 0}));
  EXPECT_EQ(value_of(select("-- nothing to run")), Json::array());
}

TEST_F(SqlBridgeTest, LoadingTheSameTextAgainKeepsTheConnection) {
  // A temporary table lives only as long as its connection.
  ASSERT_TRUE(execute("CREATE TEMP TABLE scratch (x INTEGER)").ok());
  ASSERT_TRUE(execute("INSERT INTO scratch VALUES (5)").ok());
  // The second load answers as the first did and the temporary table survives it, so the
  // connection was not replaced.
  EXPECT_EQ(value_of(harness.call("plugin:sql|load", {{"db", kDb}})), kDb);
  EXPECT_EQ(value_of(select("SELECT x FROM scratch")).dump(), R"([{"x":5}])");
}

TEST_F(SqlBridgeTest, StatementsRunInArrivalOrderFromManyThreads) {
  // Order is what counts here, not durability: 1,200 commits must not wait on a busy disk.
  ASSERT_TRUE(execute("PRAGMA synchronous=OFF").ok());
  ASSERT_TRUE(execute("CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, caller INTEGER, seq INTEGER)").ok());
  // 8 callers times 150 inserts gives the 1,200 rows checked below.
  constexpr int kCallers = 8, kEach = 150;
  std::vector<std::vector<std::future<Outcome>>> answers(kCallers);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int seq = 0; seq < kEach; ++seq)
        answers[caller].push_back(harness.start(
            "plugin:sql|execute",
            {{"db", kDb}, {"query", "INSERT INTO log (caller, seq) VALUES (?, ?)"}, {"values", {caller, seq}}}));
    });
  }
  // Joining only proves every call was started, not answered; the select arrives after all of
  // them, so arrival order puts it after all 1,200 inserts.
  for (auto& t : callers) t.join();

  Json rows = value_of(select("SELECT id, caller, seq FROM log ORDER BY id"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCallers * kEach));
  std::vector<int> next(kCallers, 0);
  for (const auto& row : rows) {
    int caller = row["caller"].get<int>();
    // Each caller's seq must appear in id order as 0, 1, 2 and so on; any other value means one of
    // its calls ran before an earlier one.
    ASSERT_EQ(row["seq"].get<int>(), next[caller]) << "caller " << caller << " overtaken";
    ++next[caller];
  }
  // Each call was answered with the id of its own row.
  for (int caller = 0; caller < kCallers; ++caller) {
    std::int64_t previous = 0;
    for (auto& answer : answers[caller]) {
      ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
      Json pair = value_of(answer.get());
      ASSERT_EQ(pair[0], 1);
      // Row ids rise within each caller's answers because its inserts ran in the order it sent
      // them.
      EXPECT_GT(pair[1].get<std::int64_t>(), previous);
      previous = pair[1].get<std::int64_t>();
    }
  }
}

TEST_F(SqlBridgeTest, CloseAnswersQueuedStatementsFirst) {
  ASSERT_TRUE(execute("CREATE TABLE t (x INTEGER)").ok());
  std::vector<std::future<Outcome>> inserts;
  // The inserts are only started, so some may still be queued when close is sent.
  for (int i = 0; i < 50; ++i)
    inserts.push_back(
        harness.start("plugin:sql|execute", {{"db", kDb}, {"query", "INSERT INTO t VALUES (?)"}, {"values", {i}}}));
  EXPECT_EQ(value_of(harness.call("plugin:sql|close", {{"db", kDb}})), true);
  // Every queued insert still succeeds with one changed row, so close ran only after them.
  for (auto& insert : inserts) EXPECT_EQ(value_of(insert.get())[0], 1);

  EXPECT_EQ(error_of(select("SELECT 1")), "Database sqlite:vexo.db is not loaded");
  ASSERT_EQ(value_of(harness.call("plugin:sql|load", {{"db", kDb}})), kDb);
  // Reloading opens the file again and finds all 50 rows, so they were written before the close
  // took effect.
  EXPECT_EQ(value_of(select("SELECT count(*) AS n FROM t")).dump(), R"([{"n":50}])");
}

TEST_F(SqlBridgeTest, CloseWithoutDbClosesEveryDatabase) {
  ASSERT_EQ(value_of(harness.call("plugin:sql|load", {{"db", "sqlite:second.db"}})), "sqlite:second.db");
  // An empty object, with no db key, closes both open databases.
  EXPECT_EQ(value_of(harness.call("plugin:sql|close", Json::object())), true);
  EXPECT_EQ(error_of(select("SELECT 1")), "Database sqlite:vexo.db is not loaded");
  EXPECT_EQ(error_of(harness.call("plugin:sql|select", {{"db", "sqlite:second.db"}, {"query", "SELECT 1"}})),
            "Database sqlite:second.db is not loaded");
}

TEST_F(SqlBridgeTest, AFileThatCannotBeOpenedIsTriedAgainOnTheNextLoad) {
  auto blocked = config_dir() / "later.db";
  // A folder at the file's path makes the open fail.
  std::filesystem::create_directory(blocked);
  EXPECT_EQ(error_of(harness.call("plugin:sql|load", {{"db", "sqlite:later.db"}})),
            "unable to open database file: " + blocked.string());
  // Nothing of the failed load is kept: a statement on the name is refused, not run on a ghost.
  EXPECT_EQ(error_of(harness.call("plugin:sql|select", {{"db", "sqlite:later.db"}, {"query", "SELECT 1"}})),
            "Database sqlite:later.db is not loaded");

  // Once the folder is gone the same name loads, so the failure was not remembered.
  std::filesystem::remove(blocked);
  EXPECT_EQ(value_of(harness.call("plugin:sql|load", {{"db", "sqlite:later.db"}})), "sqlite:later.db");
  EXPECT_EQ(value_of(harness.call("plugin:sql|select", {{"db", "sqlite:later.db"}, {"query", "SELECT 1 AS x"}})).dump(),
            R"([{"x":1}])");
}

TEST(SqlBridgePreload, OpensTheListedDatabasesWhenInitialised) {
  TempConfigHome home;
  // A preload list under the sql key opens the database while the bridge is added, before any load
  // call.
  BridgeHarness harness(Json{{"sql", {{"preload", {kDb}}}}});
  harness.add(platform::make_sql_bridge());
  EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / harness.config().identifier / "vexo.db"));
  EXPECT_EQ(value_of(harness.call("plugin:sql|select", {{"db", kDb}, {"query", "SELECT 2 AS two"}})).dump(),
            R"([{"two":2}])");
}

TEST(SqlBridgePreload, AFailureThrowsWithTheReason) {
  TempConfigHome home;
  BridgeHarness harness(Json{{"sql", {{"preload", {kDb}}}}});
  auto file = home.path() / harness.config().identifier / "vexo.db";
  // A folder at the database's own path makes the open during add fail, so add throws.
  std::filesystem::create_directories(file);
  try {
    harness.add(platform::make_sql_bridge());
    FAIL() << "initialise did not throw";
  } catch (const std::exception& e) {
    // The reason names the database and then carries SQLite's open error with the full path.
    EXPECT_EQ(std::string(e.what()),
              "cannot open the database sqlite:vexo.db: unable to open database file: " + file.string());
  }
}

TEST(SqlBridgePreload, AConfigurationFolderThatCannotBeMadeIsReported) {
  TempConfigHome home;
  BridgeHarness harness(Json{{"sql", {{"preload", {kDb}}}}});
  // A file where the configuration folder should be.
  std::ofstream(home.path() / harness.config().identifier) << "x";
  try {
    harness.add(platform::make_sql_bridge());
    FAIL() << "initialise did not throw";
  } catch (const std::exception& e) {
    // Only the prefix is compared, as the rest carries the file system's own reason.
    EXPECT_TRUE(
        std::string(e.what()).starts_with("cannot open the database sqlite:vexo.db: cannot create the "
                                          "configuration folder "))
        << e.what();
  }
}

}  // namespace
}  // namespace vexo::testing
