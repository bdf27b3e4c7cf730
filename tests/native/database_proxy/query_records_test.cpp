/*
 * Pins down how database query records and their results are read from, and written as, JSON
 * lines. read_db_query accepts an object or a positional array and fills in defaults; from text,
 * it reports each fault with a line and a character column. Given an already parsed Json, it
 * applies the same rules with the same messages but no position. write_db_query and
 * serialize_db_query_result produce compact one-line JSON that the readers accept back. Messages
 * are compared verbatim, so any change of wording or column must be matched here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "src/database_proxy/compact_json.hpp"
#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"
#include "src/database_proxy/json_text_reader.hpp"

namespace vexo::database_proxy {
namespace {

// Returns the JsonReadError text the line provokes, or '(accepted)' when it reads cleanly. Any
// other exception type escapes and fails the test.
std::string fault_of_line(std::string_view line) {
  try {
    read_db_query(line);
  } catch (const JsonReadError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Same as fault_of_line, for the overload that takes a parsed value.
std::string fault_of_value(const Json& value) {
  try {
    read_db_query(value);
  } catch (const JsonReadError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Only sql is required: params defaults to an empty array and kind to Execute. kind may be a
// string, or an object whose single key names the variant with a null value. The array form lists
// sql, params and kind by position, and its trailing places may be left off.
TEST(DbQueryReadTest, AcceptedFormsGiveTheirFieldsAndDefaults) {
  struct Case {
    const char* line;
    const char* sql;
    const char* params;
    QueryKind kind;
  };
  const Case cases[] = {
      {R"({"sql":"SELECT 1"})", "SELECT 1", "[]", QueryKind::Execute},
      {R"({"kind":"select","params":[1,"x"],"sql":"SELECT ?"})", "SELECT ?", R"([1,"x"])", QueryKind::Select},
      {R"({"sql":"S","kind":{"select":null}})", "S", "[]", QueryKind::Select},
      {R"({"sql":"S","kind":{"execute":null}})", "S", "[]", QueryKind::Execute},
      // Unknown keys are skipped whatever their value, also when repeated.
      {R"({"x":{"deep":[1,{"y":null}]},"sql":"S","x":7,"extra":"sql"})", "S", "[]", QueryKind::Execute},
      {R"(["S"])", "S", "[]", QueryKind::Execute},
      {R"(["S",[null,true]])", "S", "[null,true]", QueryKind::Execute},
      {R"(["S",[],"select"])", "S", "[]", QueryKind::Select},
      {" \t{\"sql\" : \"S\" }\r\n ", "S", "[]", QueryKind::Execute},
      {R"({"sql":"a\"b\\c\nd\u00e9\ud83d\ude00"})", "a\"b\\c\nd\xC3\xA9\xF0\x9F\x98\x80", "[]", QueryKind::Execute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DbQuery query = read_db_query(std::string_view(c.line));
    EXPECT_EQ(query.sql, c.sql);
    EXPECT_EQ(write_compact_json(query.params), c.params);
    EXPECT_EQ(query.kind, c.kind);
  }
}

// Integers stay integers while they fit. int64 min stays signed and uint64 max stays unsigned, but
// 2^64 becomes a float. 2.0 and 1e2 are floats because of how they are written, while -0 stays an
// integer.
TEST(DbQueryReadTest, ParamNumbersKeepWhetherTheyWereWrittenAsIntegers) {
  DbQuery query = read_db_query(std::string_view(
      R"({"sql":"S","params":[-9223372036854775808,18446744073709551615,18446744073709551616,2.0,1e2,-0]})"));
  const Json& p = query.params;
  ASSERT_EQ(p.size(), 6u);
  EXPECT_TRUE(p[0].is_number_integer() && !p[0].is_number_unsigned());
  EXPECT_EQ(p[0].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(p[1].is_number_unsigned());
  EXPECT_EQ(p[1].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(p[2].is_number_float());
  EXPECT_TRUE(p[3].is_number_float());
  EXPECT_TRUE(p[4].is_number_float());
  EXPECT_TRUE(p[5].is_number_integer());
}

// Columns point at the character where the fault becomes known. For the duplicate sql,
// '{"sql":"a",' takes 11 characters, so the second key ends at column 16. For the missing sql, the
// absence shows only at the closing brace, column 13.
TEST(DbQueryReadTest, FaultsFromTextNameTheirPosition) {
  struct Case {
    const char* line;
    const char* fault;
  };
  // An empty line reports column 0 because no character was read. The unfinished object stops at
  // column 10, the last character of '{"sql":"a"'.
  const Case cases[] = {
      {R"({"params":[]})", "missing field `sql` at line 1 column 13"},
      {R"({"sql":"a","sql":"b"})", "duplicate field `sql` at line 1 column 16"},
      {R"({"sql":"a","params":[],"params":[]})", "duplicate field `params` at line 1 column 31"},
      {R"({"kind":"select","sql":"a","kind":"select"})", "duplicate field `kind` at line 1 column 33"},
      {R"({"sql":"a","kind":"Select"})",
       "unknown variant `Select`, expected `select` or `execute` at line 1 column 26"},
      {R"({"sql":"a","kind":{"Select":null}})",
       "unknown variant `Select`, expected `select` or `execute` at line 1 column 33"},
      {R"({"sql":"a","kind":{"select":1}})", "invalid type: integer `1`, expected unit at line 1 column 30"},
      {R"({"sql":"a","kind":null})", "invalid type: null, expected enum QueryKind at line 1 column 22"},
      {R"({"sql":"a","params":null})", "invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"sql":5})", "invalid type: integer `5`, expected a string at line 1 column 8"},
      {R"("SELECT 1")", "invalid type: string \"SELECT 1\", expected struct DbQuery at line 1 column 10"},
      {"42", "invalid type: integer `42`, expected struct DbQuery at line 1 column 2"},
      {"null", "invalid type: null, expected struct DbQuery at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected struct DbQuery at line 1 column 4"},
      {"[]", "invalid length 0, expected struct DbQuery with 3 elements at line 1 column 2"},
      {R"(["a",[],"select",1])", "invalid length 4, expected struct DbQuery with 3 elements at line 1 column 19"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"sql\":\"a\"", "EOF while parsing an object at line 1 column 10"},
      {"{\n  \"sql\": x\n}", "expected value at line 2 column 10"},
      {R"({"sql":"a"} {})", "trailing characters at line 1 column 13"},
      {R"({"sql":"a",})", "trailing comma at line 1 column 12"},
      {R"({sql:"a"})", "key must be a string at line 1 column 2"},
      {R"({"sql" "a"})", "expected `:` at line 1 column 8"},
      {R"({"sql":"a\q"})", "invalid escape at line 1 column 11"},
      {"{\"sql\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
      {R"({"sql":"a","params":[01]})", "expected `,` or `]` at line 1 column 23"},
      {R"({"sql":"a","params":[1e999]})", "number out of range at line 1 column 26"},
      {R"({"sql":"a","params":[-]})", "invalid number at line 1 column 23"},
      {R"({"sql":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 14"},
      // Columns count characters: é is one.
      {"{\"sql\":\"\xC3\xA9\",}", "trailing comma at line 1 column 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of_line(c.line), c.fault) << c.line;
}

// The record itself is the first of the 128 levels a line may nest.
TEST(DbQueryReadTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  // The prefix '{"sql":"a","params":' is 20 characters long, so the bracket at column 147 is the
  // 127th, and reading stops there, far short of the 100000th.
  std::string line = R"({"sql":"a","params":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(fault_of_line(line), "recursion limit exceeded at line 1 column 147");
}

// A key the record does not know is skipped with its value, at any depth, yet still checked.
TEST(DbQueryReadTest, AnUnknownKeysValueIsSkippedHoweverDeep) {
  // Builds depth levels around inner, alternating arrays at even levels and objects at odd ones:
  // depth 2 gives '[1,{"k":inner}]'.
  auto nested = [](std::size_t depth, std::string_view inner) {
    std::string value;
    for (std::size_t i = 0; i < depth; ++i) value += i % 2 ? "{\"k\":" : "[1,";
    value += inner;
    for (std::size_t i = depth; i-- > 0;) value += i % 2 ? "}" : "]";
    return value;
  };
  // Even 100000 levels under an unknown key are skipped without error, so skipping is not held to
  // the nesting limit that params is. The kind that follows must still be read.
  for (std::size_t depth : {200, 100000}) {
    std::string line = R"({"sql":"SELECT 1","extra":)" + nested(depth, R"("x")") + R"(,"kind":"select"})";
    DbQuery query = read_db_query(std::string_view(line));
    EXPECT_EQ(query.sql, "SELECT 1") << depth;
    EXPECT_EQ(query.kind, QueryKind::Select) << depth;
  }
  EXPECT_EQ(fault_of_line(R"({"sql":"a","x":[[],{},[{"a":[]}],"s",-1.5e3,true,null]})"), "(accepted)");
  // Skipping finds the faults that reading finds, at the same places ("paramz" is as long as
  // "params", which is read).
  for (std::string_view value :
       {"[[1,]]", R"({"a" 1})", "[[1}", "[[", R"({"a":1,})", R"([{"a":tru}])", "{1:2}", "[1 2]"}) {
    // Each broken value must fail when read as params. The unknown key 'paramz', in the same
    // place, must then produce the very same message and column.
    std::string fault = fault_of_line(R"({"sql":"a","params":)" + std::string(value) + "}");
    EXPECT_NE(fault, "(accepted)") << value;
    EXPECT_EQ(fault_of_line(R"({"sql":"a","paramz":)" + std::string(value) + "}"), fault) << value;
  }
  // params nested 200 levels deep is refused, unlike the same depth under an unknown key above.
  // Only the start of the message is compared.
  EXPECT_EQ(fault_of_line(R"({"sql":"a","params":)" + nested(200, "1") + "}").substr(0, 24),
            "recursion limit exceeded");
}

// Messages match the text forms without their position suffix, and unknown keys are ignored here
// too.
TEST(DbQueryReadTest, ParsedValuesFollowTheSameRulesWithoutAPosition) {
  EXPECT_EQ(read_db_query(Json::parse(R"({"sql":"S","kind":{"select":null},"x":1})")).kind, QueryKind::Select);
  EXPECT_EQ(read_db_query(Json::parse(R"(["S",[1],"select"])")).params, Json::parse("[1]"));
  struct Case {
    const char* json;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"params":[]})", "missing field `sql`"},
      {R"({"sql":"a","kind":"Select"})", "unknown variant `Select`, expected `select` or `execute`"},
      {R"({"sql":"a","kind":{"select":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"sql":"a","kind":null})", "invalid type: null, expected enum QueryKind"},
      {R"({"sql":"a","params":null})", "invalid type: null, expected a sequence"},
      {R"("SELECT 1")", "invalid type: string \"SELECT 1\", expected struct DbQuery"},
      {"[]", "invalid length 0, expected struct DbQuery with 3 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of_value(Json::parse(c.json)), c.fault) << c.json;
}

// Fields come out in the order sql, params, kind, with kind in lower case. Quotes, backslashes and
// newlines are escaped, while é is written as is. Reading the output back gives an equal query.
TEST(DbQueryWriteTest, WritesCompactlyInFieldOrderWithKindAsText) {
  DbQuery query{"SELECT \"x\" FROM t WHERE a = ?\n AND b = '\\'", Json::parse(R"([1,2.5,"é",null,true,{"b":1}])"),
                QueryKind::Select};
  EXPECT_EQ(
      write_db_query(query),
      R"({"sql":"SELECT \"x\" FROM t WHERE a = ?\n AND b = '\\'","params":[1,2.5,"é",null,true,{"b":1}],"kind":"select"})");
  EXPECT_EQ(write_db_query(DbQuery{"DELETE FROM t", Json::array(), QueryKind::Execute}),
            R"({"sql":"DELETE FROM t","params":[],"kind":"execute"})");
  // What the workstation writes, the host reads back unchanged.
  DbQuery back = read_db_query(std::string_view(write_db_query(query)));
  EXPECT_EQ(back.sql, query.sql);
  EXPECT_EQ(back.params, query.params);
  EXPECT_EQ(back.kind, query.kind);
}

// Each factory sets only its own fields: changes gives rowsAffected and lastInsertId, which may be
// zero or negative; failure gives error; rows gives data. Fields not set are left out rather than
// written as null.
TEST(DbQueryResultWriteTest, WritesOnlyTheFieldsThatAreSet) {
  EXPECT_EQ(serialize_db_query_result(DbQueryResult::changes(1, 42)),
            R"({"success":true,"rowsAffected":1,"lastInsertId":42})");
  EXPECT_EQ(serialize_db_query_result(DbQueryResult::failure("Execute failed: \"x\"\n")),
            R"({"success":false,"error":"Execute failed: \"x\"\n"})");
  EXPECT_EQ(serialize_db_query_result(DbQueryResult::rows(Json::array())), R"({"success":true,"data":[]})");
  EXPECT_EQ(serialize_db_query_result(DbQueryResult::changes(0, -5)),
            R"({"success":true,"rowsAffected":0,"lastInsertId":-5})");
}

// Doubles print the shortest digits that read back to the same value, with '.0' added when they
// would otherwise look like integers. 1e20 prints all 21 digits, while 1e21 and 1.5e-7 switch to
// an exponent. 1.2345678901234567e17 needs 17 significant digits and is padded with zeros.
TEST(DbQueryResultWriteTest, RealsUseTheShortestRoundTripDigitsAndAlwaysShowAFraction) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.0, "2.0"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {1e100, "1e+100"},
      {1.2345678901234567e17, "123456789012345660.0"},
      {5e-324, "5e-324"},
      {0.30000000000000004, "0.30000000000000004"},
      {-0.0, "-0.0"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000.0"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {123.456, "123.456"},
  };
  for (const Case& c : cases) {
    Json row = Json::object();
    row["v"] = c.value;
    EXPECT_EQ(write_compact_json(row), std::string(R"({"v":)") + c.text + "}") << c.text;
  }
  Json specials =
      Json::array({std::numeric_limits<double>::infinity(), std::string("a\x01\x1f\x7f"), std::string("\xFF")});
  EXPECT_EQ(write_compact_json(specials), "[null,\"a\\u0001\\u001f\x7f\",\"\xEF\xBF\xBD\"]");
}

// Keys the record does not know are skipped, and a null error counts as no error. In the
// five-place array form, the last two places give rowsAffected and lastInsertId. Writing the
// result back drops the null and the extra key.
TEST(DbQueryResultReadTest, AcceptsExtraKeysNullsAndTheArrayForm) {
  DbQueryResult a = read_db_query_result(R"({"success":true,"data":[{"b":1,"a":2}],"error":null,"extra":[1,{}]})");
  EXPECT_TRUE(a.success);
  ASSERT_TRUE(a.data);
  EXPECT_EQ(write_compact_json(*a.data), R"([{"a":2,"b":1}])");  // row keys held sorted
  EXPECT_FALSE(a.error);
  EXPECT_EQ(serialize_db_query_result(a), R"({"success":true,"data":[{"a":2,"b":1}]})");

  DbQueryResult b = read_db_query_result(R"([true,null,null,3,18])");
  EXPECT_EQ(serialize_db_query_result(b), R"({"success":true,"rowsAffected":3,"lastInsertId":18})");

  // success alone is enough, and no error text is invented for a failure.
  DbQueryResult c = read_db_query_result(R"({"success":false})");
  EXPECT_FALSE(c.success);
  EXPECT_FALSE(c.error);
}

// rowsAffected is read as unsigned 64-bit and lastInsertId as signed 64-bit, so -1 and 2^63 are
// refused for them. data must be an array of objects.
TEST(DbQueryResultReadTest, FaultsNameTheRecordAndPosition) {
  struct Case {
    const char* line;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"data":[]})", "missing field `success` at line 1 column 11"},
      {R"({"success":true,"success":true})", "duplicate field `success` at line 1 column 25"},
      {R"({"success":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 16"},
      {R"({"success":true,"data":[1]})", "invalid type: integer `1`, expected a map at line 1 column 26"},
      {R"({"success":true,"data":{}})", "invalid type: map, expected a sequence at line 1 column 25"},
      {R"({"success":true,"rowsAffected":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 33"},
      {R"({"success":true,"lastInsertId":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 50"},
      {"[]", "invalid length 0, expected struct DbQueryResult with 5 elements at line 1 column 2"},
      {"7", "invalid type: integer `7`, expected struct DbQueryResult at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    try {
      read_db_query_result(c.line);
      ADD_FAILURE() << "accepted " << c.line;
    } catch (const JsonReadError& e) {
      EXPECT_EQ(std::string(e.what()), c.fault) << c.line;
    }
  }
}

}  // namespace
}  // namespace vexo::database_proxy
