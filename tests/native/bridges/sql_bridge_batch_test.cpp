/*
 * Tests execute_batch on a loaded database with two linked tables. Each statement answers for
 * itself, and concurrent selects never see a batch half done. A failure that ends the transaction
 * must be reported to match what was stored, and malformed arguments refuse the whole batch before
 * anything runs.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/bridges/bridges.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

constexpr const char* kDb = "sqlite:vexo.db";

// Builds one batch entry; values default to an empty array for statements without parameters.
Json statement(const std::string& query, Json values = Json::array()) {
  return {{"query", query}, {"values", std::move(values)}};
}

class SqlBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.add(platform::make_sql_bridge());
    ASSERT_EQ(value_of(harness.call("plugin:sql|load", {{"db", kDb}})), kDb);
    // The unique bib and the entries' reference to athletes give the batch statements that fail on
    // a duplicate or a missing athlete.
    ASSERT_TRUE(execute("CREATE TABLE athletes (id INTEGER PRIMARY KEY AUTOINCREMENT, bib INTEGER UNIQUE)").ok());
    ASSERT_TRUE(execute("CREATE TABLE entries (race INTEGER, athlete_id INTEGER REFERENCES athletes(id), "
                        "UNIQUE (race, athlete_id))")
                    .ok());
  }

  Outcome execute(const std::string& query, Json values = Json::array()) {
    return harness.call("plugin:sql|execute", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }
  Json select(const std::string& query) {
    return value_of(harness.call("plugin:sql|select", {{"db", kDb}, {"query", query}, {"values", Json::array()}}));
  }
  Outcome batch(Json statements) {
    return harness.call("plugin:sql|execute_batch", {{"db", kDb}, {"statements", std::move(statements)}});
  }

  TempConfigHome home;
  BridgeHarness harness;
};

TEST_F(SqlBatchTest, EachStatementAnswersForItselfAndARefusedOneLeavesTheOthers) {
  ASSERT_TRUE(execute("INSERT INTO athletes (bib) VALUES (2)").ok());  // id 1
  Json answers = value_of(batch(Json::array({
      statement("INSERT INTO athletes (bib) VALUES (?)", {1}),
      statement("INSERT INTO athletes (bib) VALUES (?)", {2}),
      statement("INSERT INTO entries (race, athlete_id) VALUES (7, ?)", {99}),
      statement("INSERT INTO entries (race, athlete_id) VALUES (7, ?)", {2}),
      statement("INSERT OR IGNORE INTO entries (race, athlete_id) VALUES (7, ?)", {2}),
      statement("UPDATE athletes SET bib = bib WHERE bib > ?", {0}),
  })));
  // A successful statement answers two numbers: the rows changed, then the new row's id, or 0 when
  // no row was inserted. Bib 1 gives [1, 2]. Bib 2 is taken, and athlete 99 does not exist, so
  // both answer error texts. Athlete 2's entry gives [1, 1], the ignored duplicate gives [0, 0],
  // and the update touches both athletes, giving [2, 0].
  EXPECT_EQ(answers, Json::parse(R"([
    [1, 2],
    "UNIQUE constraint failed: athletes.bib",
    "FOREIGN KEY constraint failed",
    [1, 1],
    [0, 0],
    [2, 0]
  ])"));
  // The refused statements stored nothing, and the others kept their rows, so no refusal undid the
  // batch.
  EXPECT_EQ(select("SELECT id, bib FROM athletes ORDER BY id").dump(), R"([{"bib":2,"id":1},{"bib":1,"id":2}])");
  EXPECT_EQ(select("SELECT race, athlete_id FROM entries").dump(), R"([{"athlete_id":2,"race":7}])");
}

TEST_F(SqlBatchTest, NothingElseRunsBetweenTheStatementsOfABatch) {
  // 400 athletes plus 400 entries make an 800-statement batch, long enough for the 20 selects
  // started right after it to overlap its run.
  constexpr int kRows = 400;
  Json statements = Json::array();
  for (int bib = 1; bib <= kRows; ++bib) {
    statements.push_back(statement("INSERT INTO athletes (bib) VALUES (?)", {bib}));
    statements.push_back(statement("INSERT INTO entries (race, athlete_id) VALUES (7, ?)", {bib}));
  }
  std::vector<std::future<Outcome>> counts;
  std::future<Outcome> stored = harness.start("plugin:sql|execute_batch", {{"db", kDb}, {"statements", statements}});
  for (int i = 0; i < 20; ++i)
    counts.push_back(harness.start(
        "plugin:sql|select",
        {{"db", kDb}, {"query", "SELECT (SELECT count(*) FROM athletes) + (SELECT count(*) FROM entries) AS n"}}));
  EXPECT_EQ(value_of(stored.get()).size(), 2u * kRows);
  // Every count was taken before the batch or after its commit, never half way.
  for (auto& count : counts) EXPECT_EQ(value_of(count.get())[0]["n"], 2 * kRows);
}

TEST_F(SqlBatchTest, AFailureThatEndsTheTransactionAnswersTruthfullyWhatWasStored) {
  ASSERT_TRUE(execute("CREATE TABLE blobs (b BLOB)").ok());
  // The limit is 4 pages above the current size, so 40 blobs of 3000 bytes cannot all fit and some
  // insert must fail as full.
  Json pages = select("PRAGMA page_count");
  int limit = pages[0]["page_count"].get<int>() + 4;
  ASSERT_TRUE(execute("PRAGMA max_page_count = " + std::to_string(limit)).ok());
  Json statements = Json::array();
  for (int i = 0; i < 40; ++i) statements.push_back(statement("INSERT INTO blobs VALUES (zeroblob(3000))"));

  Outcome outcome = batch(statements);
  int stored = select("SELECT count(*) AS n FROM blobs")[0]["n"].get<int>();
  // Either answer passes. One is a list in which the successful entries, fewer than 40, equal the
  // rows stored and every other entry is the full text. The other is a whole-batch error with
  // nothing stored.
  if (outcome.ok()) {
    int answered = 0;
    for (const Json& answer : value_of(outcome))
      if (answer.is_array()) ++answered;
      else EXPECT_EQ(answer, "database or disk is full");
    EXPECT_EQ(stored, answered);
    EXPECT_LT(answered, 40);
  } else {
    EXPECT_EQ(error_of(outcome), "database or disk is full");
    EXPECT_EQ(stored, 0);
  }
  // The connection takes the next batch as ever.
  ASSERT_TRUE(execute("PRAGMA max_page_count = 1000000").ok());
  EXPECT_EQ(value_of(batch(Json::array({statement("DELETE FROM blobs")}))).size(), 1u);
}

TEST_F(SqlBatchTest, AnEmptyBatchCommitsNothingAndArgumentsAreChecked) {
  // An empty list answers an empty list, not an error.
  EXPECT_EQ(value_of(batch(Json::array())), Json::array());
  struct Case {
    Json args;
    const char* text;
  };
  // Refusals cover a missing list, a list given as text, an entry without a query, values that are
  // not an array (naming the failing entry's index), and a database that was never loaded.
  const Case cases[] = {
      {{{"db", kDb}},
       "invalid args `statements` for command `execute_batch`: command execute_batch missing required key statements"},
      {{{"db", kDb}, {"statements", "INSERT"}},
       "invalid args `statements` for command `execute_batch`: invalid type: string \"INSERT\", expected a sequence"},
      {{{"db", kDb}, {"statements", Json::array({statement("SELECT 1"), {{"values", Json::array()}}})}},
       "invalid args `statements` for command `execute_batch`: entry 1 is not a statement with a query text"},
      {{{"db", kDb}, {"statements", Json::array({{{"query", "SELECT ?"}, {"values", 3}}})}},
       "invalid args `statements` for command `execute_batch`: entry 0: values: invalid type: integer `3`, expected a "
       "sequence"},
      {{{"db", "sqlite:other.db"}, {"statements", Json::array()}}, "Database sqlite:other.db is not loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(error_of(harness.call("plugin:sql|execute_batch", c.args)), c.text);
  }
  // A refused batch ran none of its statements.
  EXPECT_EQ(select("SELECT count(*) AS n FROM athletes")[0]["n"], 0);
}

}  // namespace
}  // namespace vexo::testing
