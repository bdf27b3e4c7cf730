/*
 * Runs run_host_query against a SQLite file in a per-test temporary directory. Each test compares
 * either the serialized result, which is the line the host would send, or the error text. The
 * fixture creates four tables before each test, and its run and select helpers wrap a DbQuery with
 * Execute or Select. The tests pin the row and count shapes, kind mismatches, first-statement-only
 * execution, parameter binding, column conversion and error prefixes. They also cover per-call
 * connections, waiting on another connection's lock, statements confined to the served file,
 * interruption through StatementWatch, and the answer size bound. Further tests cover file
 * creation and quoted_path's escaping on their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "src/database_proxy/db_query_result.hpp"
#include "src/network/host_query.hpp"
#include "src/network/quoted_path.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::network {
namespace {

using database_proxy::DbQuery;
using database_proxy::Json;
using database_proxy::QueryKind;
using database_proxy::serialize_db_query_result;
using namespace std::chrono_literals;

class HostQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each fixture instance has its own TempDir, so every test starts with a fresh file holding
    // these tables. child references parent so foreign-key enforcement can be tested, and u.name
    // is unique.
    run("CREATE TABLE t(id INTEGER PRIMARY KEY, x)");
    run("CREATE TABLE parent(id INTEGER PRIMARY KEY)");
    run("CREATE TABLE child(id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL REFERENCES parent(id))");
    run("CREATE TABLE u(name TEXT UNIQUE)");
  }

  // The result line the host would send.
  std::string run(std::string sql, Json params = Json::array(), QueryKind kind = QueryKind::Execute) {
    // With no extra arguments the helper binds nothing and runs as Execute.
    return serialize_db_query_result(run_host_query(db, DbQuery{std::move(sql), std::move(params), kind}));
  }
  std::string select(std::string sql, Json params = Json::array()) {
    return run(std::move(sql), std::move(params), QueryKind::Select);
  }

  testing::TempDir dir;
  // dir is declared first, so dir.path() is valid when this initializer runs.
  std::filesystem::path db = dir.path() / "vexo.db";
};

TEST_F(HostQueryTest, SelectAnswersRowObjectsWithSortedKeysAndTheLaterOfTwoNames) {
  // Keys come out sorted: columns b,a give {"a":2,"b":1}. With two columns named n, the later
  // value 2 wins.
  EXPECT_EQ(select("SELECT 1 AS b, 2 AS a"), R"({"success":true,"data":[{"a":2,"b":1}]})");
  EXPECT_EQ(select("SELECT 1 AS n, 2 AS n"), R"({"success":true,"data":[{"n":2}]})");
  // An empty table answers an empty data array, not null.
  EXPECT_EQ(select("SELECT * FROM t"), R"({"success":true,"data":[]})");
  run("INSERT INTO t(x) VALUES ('p'), ('q')");
  EXPECT_EQ(select("SELECT id, x FROM t ORDER BY id DESC"),
            R"({"success":true,"data":[{"id":2,"x":"q"},{"id":1,"x":"p"}]})");
}

TEST_F(HostQueryTest, ExecuteAnswersCountsOfThisStatementOnly) {
  // The first insert into the empty table gets id 1 and binds the string parameter.
  EXPECT_EQ(run("INSERT INTO t(x) VALUES (?)", Json::array({"a"})),
            R"({"success":true,"rowsAffected":1,"lastInsertId":1})");
  EXPECT_EQ(run("INSERT INTO t(id, x) VALUES (42, 'b')"), R"({"success":true,"rowsAffected":1,"lastInsertId":42})");
  // A statement that matches nothing answers 0 and 0; the earlier lastInsertId of 42 is not
  // carried over.
  EXPECT_EQ(run("UPDATE t SET x = 'c' WHERE id = 999"), R"({"success":true,"rowsAffected":0,"lastInsertId":0})");
  // Both rows, ids 1 and 42, are updated.
  EXPECT_EQ(run("UPDATE t SET x = 'c'"), R"({"success":true,"rowsAffected":2,"lastInsertId":0})");
  EXPECT_EQ(run("CREATE INDEX i ON t(x)"), R"({"success":true,"rowsAffected":0,"lastInsertId":0})");
}

TEST_F(HostQueryTest, ExecuteOfAStatementThatAnswersRowsFailsAndChangesNothing) {
  const std::string refused =
      R"({"success":false,"error":"Execute failed: Execute returned results - did you mean to call query?"})";
  EXPECT_EQ(run("SELECT 1 AS b, 2 AS a"), refused);
  // RETURNING makes an insert produce rows, so Execute refuses it, and the next line confirms that
  // no row was written.
  EXPECT_EQ(run("INSERT INTO t(x) VALUES ('r') RETURNING id"), refused);
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"({"success":true,"data":[{"n":0}]})");
  // A read that finds nothing delivers no row, so it completes.
  EXPECT_EQ(run("SELECT 1 WHERE 0"), R"({"success":true,"rowsAffected":0,"lastInsertId":0})");
}

TEST_F(HostQueryTest, OnlyTheFirstStatementRuns) {
  // Only the first insert runs: one row affected and id 1.
  EXPECT_EQ(run("INSERT INTO t(x) VALUES (1); INSERT INTO t(x) VALUES (2)"),
            R"({"success":true,"rowsAffected":1,"lastInsertId":1})");
  // The DROP after the SELECT never runs, which the following count confirms.
  EXPECT_EQ(select("SELECT x FROM t; DROP TABLE t"), R"({"success":true,"data":[{"x":1}]})");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"({"success":true,"data":[{"n":1}]})");
}

TEST_F(HostQueryTest, AnInsertSentAsSelectRunsAndAnswersNoRows) {
  // A statement without rows still runs under Select; its effect shows in the next read.
  EXPECT_EQ(select("INSERT INTO t(x) VALUES ('s')"), R"({"success":true,"data":[]})");
  EXPECT_EQ(select("SELECT x FROM t"), R"({"success":true,"data":[{"x":"s"}]})");
}

TEST_F(HostQueryTest, ParametersConvertByHowTheyWereWritten) {
  const char* five = "SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, typeof(?) AS d, typeof(?) AS e";
  // The JSON type decides the SQLite type: integer, real, text, null, and true binds as integer 1.
  EXPECT_EQ(select(five, Json::parse(R"([1, 2.5, "x", null, true])")),
            R"({"success":true,"data":[{"a":"integer","b":"real","c":"text","d":"null","e":"integer"}]})");
  struct Case {
    const char* params;
    const char* answer;
  };
  // 2.0 stays real because it was written with a decimal point, and 1e2 because of its exponent.
  // The int64 limits stay integer, while 18446744073709551615 exceeds int64 and binds as a real.
  const Case cases[] = {
      {"[2.0]", R"({"success":true,"data":[{"t":"real","v":2.0}]})"},
      {"[false]", R"({"success":true,"data":[{"t":"integer","v":0}]})"},
      {"[9223372036854775807]", R"({"success":true,"data":[{"t":"integer","v":9223372036854775807}]})"},
      {"[-9223372036854775808]", R"({"success":true,"data":[{"t":"integer","v":-9223372036854775808}]})"},
      {"[18446744073709551615]", R"({"success":true,"data":[{"t":"real","v":18446744073709552000.0}]})"},
      {"[1e2]", R"({"success":true,"data":[{"t":"real","v":100.0}]})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(select("SELECT typeof(?1) AS t, ?1 AS v", Json::parse(c.params)), c.answer) << c.params;
}

TEST_F(HostQueryTest, ArraysAndObjectsCannotBeBound) {
  // Errors name the zero-based index of the offending parameter and its compact JSON, with object
  // keys sorted.
  EXPECT_EQ(select("SELECT ?, ?", Json::parse("[7, [1, 2]]")),
            R"x({"success":false,"error":"param 1: unsupported JSON type for SQLite ([1,2])"})x");
  EXPECT_EQ(run("INSERT INTO t(x) VALUES (?)", Json::parse(R"([{"b":1,"a":2}])")),
            R"x({"success":false,"error":"param 0: unsupported JSON type for SQLite ({\"a\":2,\"b\":1})"})x");
}

TEST_F(HostQueryTest, TheParameterCountMustMatch) {
  struct Case {
    const char* params;
    const char* select_error;
  };
  const Case cases[] = {
      {"[1]", "SELECT failed: Wrong number of parameters passed to query. Got 1, needed 2"},
      {"[1,2,3]", "SELECT failed: Wrong number of parameters passed to query. Got 3, needed 2"},
      {"[1,2,3,4,5]", "SELECT failed: Wrong number of parameters passed to query. Got 3, needed 2"},
      {"[]", "SELECT failed: Wrong number of parameters passed to query. Got 0, needed 2"},
  };
  for (const Case& c : cases) {
    // Called directly to read the raw error; a Select mismatch is prefixed "SELECT failed:".
    auto result = run_host_query(db, DbQuery{"SELECT ?, ?", Json::parse(c.params), QueryKind::Select});
    EXPECT_EQ(result.error.value_or("(none)"), c.select_error) << c.params;
  }
  auto result =
      run_host_query(db, DbQuery{"INSERT INTO t(id, x) VALUES (?, ?)", Json::parse("[1]"), QueryKind::Execute});
  EXPECT_EQ(result.error.value_or("(none)"),
            "Execute failed: Wrong number of parameters passed to query. Got 1, needed 2");
  // Named parameters count and bind by their index.
  EXPECT_EQ(select("SELECT :a AS a, @b AS b, $c AS c", Json::parse("[1,2,3]")),
            R"({"success":true,"data":[{"a":1,"b":2,"c":3}]})");
  // ?2 takes the second value; two values satisfy it.
  EXPECT_EQ(select("SELECT ?2 AS v", Json::parse("[1,2]")), R"({"success":true,"data":[{"v":2}]})");
}

TEST_F(HostQueryTest, ColumnsConvertByStorageClass) {
  // Blobs answer as base64 text and the empty blob as "". Infinities become null. Text that is not
  // valid UTF-8 is answered with a replacement in place of the bad byte instead of failing.
  EXPECT_EQ(select("SELECT x'00FF' AS b, x'' AS e, 1e999 AS inf, -1e999 AS ninf, CAST(x'61FF62' AS TEXT) AS s, "
                   "NULL AS z, 0.5 AS r"),
            "{\"success\":true,\"data\":[{\"b\":\"AP8=\",\"e\":\"\",\"inf\":null,\"ninf\":null,\"r\":0.5,"
            "\"s\":\"a\xEF\xBF\xBD"
            "b\",\"z\":null}]}");
}

TEST_F(HostQueryTest, FailuresCarrySqliteMessagesUnderTheirStepsPrefix) {
  run("INSERT INTO u(name) VALUES ('a')");
  struct Case {
    const char* sql;
    QueryKind kind;
    const char* error;
  };
  // The prefix names the step that failed. Prepare errors read "Failed to prepare SELECT:",
  // Execute errors read "Execute failed:", and errors raised while stepping a Select read "Row
  // read failed:". The foreign-key case shows that enforcement is on for the connection.
  const Case cases[] = {
      {"SELECT * FROM nope", QueryKind::Select, "Failed to prepare SELECT: no such table: nope"},
      {"SELEKT 1", QueryKind::Select, "Failed to prepare SELECT: near \"SELEKT\": syntax error"},
      {"DELETE FROM nope", QueryKind::Execute, "Execute failed: no such table: nope"},
      {"INSERT INTO child(parent_id) VALUES (7)", QueryKind::Execute, "Execute failed: FOREIGN KEY constraint failed"},
      {"INSERT INTO u(name) VALUES ('a')", QueryKind::Execute, "Execute failed: UNIQUE constraint failed: u.name"},
      {"INSERT INTO u(name) VALUES ('a') RETURNING name", QueryKind::Select,
       "Row read failed: UNIQUE constraint failed: u.name"},
  };
  for (const Case& c : cases) {
    auto result = run_host_query(db, DbQuery{c.sql, Json::array(), c.kind});
    EXPECT_FALSE(result.success) << c.sql;
    EXPECT_EQ(result.error.value_or("(none)"), c.error) << c.sql;
  }
  // The failed foreign-key insert left child empty.
  EXPECT_EQ(select("SELECT count(*) AS n FROM child"), R"({"success":true,"data":[{"n":0}]})");
}

TEST_F(HostQueryTest, ATransactionDoesNotOutliveItsConnection) {
  // BEGIN succeeds, but the next call opens a fresh connection.
  EXPECT_EQ(run("BEGIN"), R"({"success":true,"rowsAffected":0,"lastInsertId":0})");
  run("INSERT INTO t(x) VALUES ('kept')");  // would sit in an open transaction if BEGIN had lasted
  sqlite3* other = nullptr;
  // A separate connection counts one row, so the insert committed on its own.
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(other);
}

TEST_F(HostQueryTest, AWriterWaitsForAnotherConnectionsLock) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock; the thread below commits after 300 ms.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO t(x) VALUES ('first')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([holder] {
    std::this_thread::sleep_for(300ms);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  });
  auto started = std::chrono::steady_clock::now();
  // Blocks until the holder commits, rather than failing as busy.
  std::string answer = run("INSERT INTO t(x) VALUES ('second')");
  auto waited = std::chrono::steady_clock::now() - started;
  release.join();
  sqlite3_close(holder);
  // lastInsertId is 2 because the holder's row committed first as id 1.
  EXPECT_EQ(answer, R"({"success":true,"rowsAffected":1,"lastInsertId":2})");
  // 250 ms, below the 300 ms sleep, leaves slack for timer jitter.
  EXPECT_GE(waited, 250ms);
}

TEST_F(HostQueryTest, StatementsReachOnlyTheServedFile) {
  auto other = dir.path() / "other.db";
  // Creates a second database file that the cases below try to reach.
  run_host_query(other, DbQuery{"CREATE TABLE secret(x)", Json::array(), QueryKind::Execute});
  auto copy = dir.path() / "copy.db";
  struct Case {
    std::string sql;
    QueryKind kind;
    const char* error;
  };
  // Attaching a file or memory, detaching, and VACUUM INTO are refused by authorization, and
  // load_extension is not available as an SQL function.
  const Case cases[] = {
      {"ATTACH '" + other.string() + "' AS o", QueryKind::Execute, "Execute failed: not authorized"},
      {"ATTACH ':memory:' AS m", QueryKind::Execute, "Execute failed: not authorized"},
      {"DETACH main", QueryKind::Execute, "Execute failed: not authorized"},
      // Refused when it attaches its target, which SQLite words differently.
      {"VACUUM INTO '" + copy.string() + "'", QueryKind::Execute, "Execute failed: authorization denied"},
      {"VACUUM INTO '" + copy.string() + "'", QueryKind::Select, "Row read failed: authorization denied"},
      {"SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6')", QueryKind::Select,
       "Failed to prepare SELECT: no such function: load_extension"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run_host_query(db, DbQuery{c.sql, Json::array(), c.kind}).error, c.error) << c.sql;
  // VACUUM INTO wrote no copy, and the served file's table is still empty.
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"({"success":true,"data":[{"n":0}]})");
}

TEST_F(HostQueryTest, AWatchedStatementStopsWhenAbandonedOrPastItsDeadline) {
  // A recursive CTE with no end condition, which runs until something stops it.
  const std::string endless = "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT max(n) FROM c";
  StatementWatch late;
  // A deadline 200 ms ahead interrupts the statement during its row read.
  late.deadline = std::chrono::steady_clock::now() + 200ms;
  EXPECT_EQ(run_host_query(db, DbQuery{endless, Json::array(), QueryKind::Select}, &late).error,
            "Row read failed: interrupted");

  StatementWatch abandoned;
  // Sets the abandoned flag from another thread while the insert is still running.
  std::thread leaving([&abandoned] {
    std::this_thread::sleep_for(200ms);
    abandoned.abandoned = true;
  });
  auto result = run_host_query(db,
                               DbQuery{"INSERT INTO t(x) SELECT n FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                                       "SELECT n + 1 FROM c) SELECT n FROM c) WHERE n < 0",
                                       Json::array(), QueryKind::Execute},
                               &abandoned);
  leaving.join();
  // The Execute path reports the interruption under its own prefix, and the following count shows
  // that t is unchanged.
  EXPECT_EQ(result.error, "Execute failed: interrupted");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"({"success":true,"data":[{"n":0}]})");

  // A watch that never fires changes nothing.
  StatementWatch quiet;
  EXPECT_EQ(serialize_db_query_result(
                run_host_query(db, DbQuery{"SELECT 3 AS three", Json::array(), QueryKind::Select}, &quiet)),
            R"({"success":true,"data":[{"three":3}]})");
}

TEST_F(HostQueryTest, AnAnswerPastItsBoundFailsWithoutBeingBuilt) {
  const std::string too_large = "Result too large: an answer may hold at most 33554432 bytes";
  // One 200,000,000-byte blob exceeds the bound in the message, and the answer is never built.
  EXPECT_EQ(run_host_query(db, DbQuery{"SELECT zeroblob(200000000) AS b", Json::array(), QueryKind::Select}).error,
            too_large);
  // Many rows add up as well; a row just inside the bound is answered.
  EXPECT_EQ(run_host_query(db, DbQuery{"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 40) "
                                       "SELECT zeroblob(1000000) AS b FROM c",
                                       Json::array(), QueryKind::Select})
                .error,
            too_large);
  auto near = run_host_query(db, DbQuery{"SELECT zeroblob(20000000) AS b", Json::array(), QueryKind::Select});
  ASSERT_TRUE(near.success) << near.error.value_or("");
  // 20,000,000 bytes pass; the serialized line plus one more character still fits
  // MAX_RESPONSE_LINE.
  EXPECT_LE(serialize_db_query_result(near).size() + 1, MAX_RESPONSE_LINE);
}

TEST(HostQueryFileTest, TheFileIsCreatedWhenMissingAndAnUnopenablePathIsNamed) {
  testing::TempDir dir;
  auto fresh = dir.path() / "new.db";
  // A missing file is created on first use.
  EXPECT_EQ(
      serialize_db_query_result(run_host_query(fresh, DbQuery{"SELECT 1 AS one", Json::array(), QueryKind::Select})),
      R"({"success":true,"data":[{"one":1}]})");
  EXPECT_TRUE(std::filesystem::is_regular_file(fresh));

  // A directory that does not exist, with quotes in its name, so the path in the error must be
  // escaped.
  auto unreachable = dir.path() / "missing \"dir\"" / "vexo.db";
  auto result = run_host_query(unreachable, DbQuery{"SELECT 1", Json::array(), QueryKind::Select});
  EXPECT_FALSE(result.success);
  // The error shows the path quoted by quoted_path, then SQLite's message followed by the raw
  // path.
  EXPECT_EQ(result.error.value_or("(none)"), "Failed to open DB at " + quoted_path(unreachable) +
                                                 ": unable to open database file: " + unreachable.string());
  // Opening failed without creating the missing directory.
  EXPECT_FALSE(std::filesystem::exists(unreachable.parent_path()));
}

TEST(QuotedPathTest, EscapesWhatAReaderCouldNotSeeOrTellApart) {
  struct Case {
    std::string path;
    const char* quoted;
  };
  const Case cases[] = {
      {"/home/ann/.config/org.brackenfold.vexo/vexo.db", R"("/home/ann/.config/org.brackenfold.vexo/vexo.db")"},
      {R"(C:\Data\vexo.db)", R"("C:\\Data\\vexo.db")"},
      {"a\"b'c", R"("a\"b\'c")"},
      {std::string("t\tr\rn\nz\0.", 9), R"("t\tr\rn\nz\0.")"},
      {"\x01\x7F", R"("\u{1}\u{7f}")"},
      {"caf\xC3\xA9 d\xC3\xA9j\xC3\xA0", "\"caf\xC3\xA9 d\xC3\xA9j\xC3\xA0\""},
      {"e\xCC\x81", R"("e\u{301}")"},
      {"a\xC2\xA0"
       "b",
       R"("a\u{a0}b")"},
      {"bad\xFF"
       "byte",
       R"("bad\xFFbyte")"},
      // From the character database, not from ranges: a Devanagari sign, an unassigned code point,
      // a noncharacter, a line separator, a soft hyphen; and letters of several scripts.
      {"\xE0\xA4\x95\xE0\xA4\x82", "\"\xE0\xA4\x95\\u{902}\""},
      {"\xCD\xB8", R"("\u{378}")"},
      {"\xEF\xBF\xBE\xE2\x80\xA8\xC2\xAD", R"("\u{fffe}\u{2028}\u{ad}")"},
      {"\xCE\xB1\xD0\x96\xE4\xB8\xAD\xF0\x9F\x8F\x83", "\"\xCE\xB1\xD0\x96\xE4\xB8\xAD\xF0\x9F\x8F\x83\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_path(c.path), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace vexo::network
