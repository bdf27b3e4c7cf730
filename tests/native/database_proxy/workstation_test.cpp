/*
 * Drives the workstation side of the database proxy through the app's commands: connect to a host,
 * send statements with proxy_query_to_host, and compare answers and rejection texts verbatim. The
 * host is either a real one started in the same process, or a FakeHost whose handler scripts each
 * accepted connection, so silent and malformed answers can be produced on demand. forward_query is
 * also run directly on a Runtime to check its time and size limits. connect_to_host makes a test
 * connection of its own that sends no statement, and stderr is captured to check the logged lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "src/database_proxy/proxy_query.hpp"
#include "tests/native/network/loopback.hpp"
#include "tests/native/support/app_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// The first line every scripted host writes on a connection, before reading any request.
const std::string kWelcome = "{\"message\":\"Connected to VEXO host\",\"status\":\"connected\"}\n";

// Builds the command arguments, with the record under 'query' and every field given explicitly.
Json query(std::string sql, Json params = Json::array(), std::string kind = "execute") {
  return {{"query", {{"sql", std::move(sql)}, {"params", std::move(params)}, {"kind", std::move(kind)}}}};
}

// A port on which nothing listens: bound, then released.
std::uint16_t closed_port() {
  FakeHost gone([](int) {});
  return gone.port();
}

class WorkstationTest : public ::testing::Test {
 protected:
  // Switches to workstation mode first, then connects. Each call must succeed, and a failed
  // connect reports the command's own message.
  void connect_to(std::uint16_t port) {
    ASSERT_TRUE(app.call("set_network_mode", {{"mode", "workstation"}}).ok());
    Outcome connected = app.call("connect_to_host", {{"hostip", "127.0.0.1"}, {"port", port}});
    ASSERT_TRUE(connected.ok()) << connected.message();
  }

  // The answer of proxy_query_to_host, or its rejection text.
  std::string proxy(Json args) {
    Outcome outcome = app.call("proxy_query_to_host", std::move(args));
    return outcome.ok() ? outcome.json().dump() : "rejected: " + outcome.message();
  }

  // Declared before app, so the temporary home and the stderr capture are constructed before the
  // harness and destroyed after it.
  TempConfigHome home;
  StderrCapture diagnostics;
  AppHarness app;
};

TEST_F(WorkstationTest, StatementsTravelToARealHostInTheSameProcess) {
  // Port 0 lets the host take a free port, and served_port reads back the one actually served.
  ASSERT_TRUE(app.call("start_as_host", {{"port", 0}}).ok());
  connect_to(served_port(app.manager()));
  EXPECT_EQ(app.status()["connected"], true);

  EXPECT_EQ(proxy(query("CREATE TABLE t(id INTEGER PRIMARY KEY, x TEXT)")),
            R"({"success":true,"rowsAffected":0,"lastInsertId":0})");
  // Quote, double quote, newline and backslash must all survive the parameter and the JSON line
  // unchanged.
  const std::string awkward = "it's \"quoted\",\nback\\slashed";
  EXPECT_EQ(proxy(query("INSERT INTO t(x) VALUES (?)", Json::array({awkward}))),
            R"({"success":true,"rowsAffected":1,"lastInsertId":1})");
  Json rows = Json::parse(proxy(query("SELECT x, id FROM t\n-- a comment line\n", Json::array(), "select")));
  EXPECT_EQ(rows["data"][0]["x"], awkward);
  EXPECT_EQ(rows["data"][0]["id"], 1);
  // A select answer holds only success and data.
  EXPECT_EQ(rows.size(), 2u);

  // The host's own failure is an answer, not a rejection.
  EXPECT_EQ(proxy(query("SELECT * FROM nope", Json::array(), "select")),
            R"({"success":false,"error":"Failed to prepare SELECT: no such table: nope"})");
  // Each statement is logged with its kind before it is sent, and a failure reported by the host
  // is logged too.
  EXPECT_TRUE(diagnostics.has_line("[vexo-db] Host reported error: Failed to prepare SELECT: no such table: nope"));
  EXPECT_TRUE(diagnostics.has_line("[vexo-db] Proxying Select query to host: SELECT * FROM nope"));
  EXPECT_TRUE(
      diagnostics.has_line("[vexo-db] Proxying Execute query to host: CREATE TABLE t(id INTEGER PRIMARY KEY, x TEXT)"));
}

// A missing connection is reported even in workstation mode. Once connected in host mode the mode
// is refused instead, and the accepted count staying at 1 shows no statement reached the host. The
// bad-arguments case, given in that same state, shows the arguments are checked before either
// state check.
TEST_F(WorkstationTest, StateChecksComeInOrderBeforeAnyTraffic) {
  FakeHost host([](int fd) { FakeHost::write(fd, kWelcome); });
  EXPECT_EQ(proxy(query("SELECT 1")), "rejected: Not connected to a host");
  ASSERT_TRUE(app.call("set_network_mode", {{"mode", "workstation"}}).ok());
  EXPECT_EQ(proxy(query("SELECT 1")), "rejected: Not connected to a host");
  // Connected while in host mode.
  ASSERT_TRUE(app.call("set_network_mode", {{"mode", "host"}}).ok());
  ASSERT_TRUE(app.call("connect_to_host", {{"hostip", "127.0.0.1"}, {"port", host.port()}}).ok());
  ASSERT_TRUE(host.wait_for_accepted(1));  // connect_to_host's test connection
  EXPECT_EQ(proxy(query("SELECT 1")), "rejected: Not in workstation mode");
  EXPECT_EQ(host.accepted(), 1);
  EXPECT_EQ(proxy({{"query", {{"params", Json::array()}}}}),
            "rejected: invalid args `query` for command `proxy_query_to_host`: missing field `sql`");
}

// This fake host sends nothing, yet the connect succeeds and returns null. A later refused connect
// sets connected to false but keeps the address of the last successful one.
TEST_F(WorkstationTest, ConnectRecordsTheAddressOnlyWhenTheHandshakeSucceeds) {
  FakeHost host([](int) {});
  Outcome ok = app.call("connect_to_host", {{"hostip", "127.0.0.1"}, {"port", host.port()}});
  ASSERT_TRUE(ok.ok()) << ok.message();
  EXPECT_EQ(ok.json(), nullptr);
  std::string address = "127.0.0.1:" + std::to_string(host.port());
  EXPECT_EQ(app.status().dump(),
            R"({"mode":"host","connected":true,"host_address":")" + address + R"(","local_ip":null})");

  std::uint16_t nobody = closed_port();
  Outcome refused = app.call("connect_to_host", {{"hostip", "127.0.0.1"}, {"port", nobody}});
  EXPECT_EQ(refused.message(), "Failed to connect: Connection refused (os error 111)");
  EXPECT_EQ(app.status()["connected"], false);
  EXPECT_EQ(app.status()["host_address"], address);

  // A name goes through the resolver; each of its addresses is tried in turn.
  Outcome by_name = app.call("connect_to_host", {{"hostip", "localhost"}, {"port", host.port()}});
  EXPECT_TRUE(by_name.ok()) << by_name.message();
  EXPECT_EQ(app.status()["host_address"], "localhost:" + std::to_string(host.port()));

  // Given an empty argument object, the refusal names hostip.
  EXPECT_EQ(app.call("connect_to_host", Json::object()).message(),
            "invalid args `hostip` for command `connect_to_host`: command connect_to_host missing required key hostip");
}

// The host is destroyed at the end of the block, after the connect succeeded. The statement's own
// connection is then refused, and that failure does not change the status.
TEST_F(WorkstationTest, AHostThatVanishedFailsTheStatementWhileTheStateStaysConnected) {
  std::uint16_t port;
  {
    FakeHost host([](int) {});
    port = host.port();
    connect_to(port);
  }
  EXPECT_EQ(proxy(query("SELECT 1")), "rejected: Failed to connect to host at 127.0.0.1:" + std::to_string(port) +
                                          ": Connection refused (os error 111)");
  EXPECT_EQ(app.status()["connected"], true);
}

TEST_F(WorkstationTest, MisbehavingHostsGiveTheirOwnTexts) {
  struct Case {
    const char* name;
    FakeHost::Serve serve;
    std::string answer;
  };
  // Each scripted host writes the welcome, returns early on the test connection because it sends
  // no line, and answers the statement's line with the given reply.
  auto replying = [](std::string reply) {
    return [reply](int fd) {
      FakeHost::write(fd, kWelcome);
      if (FakeHost::read_line(fd).empty()) return;  // connect_to_host's test connection
      FakeHost::write(fd, reply);
    };
  };
  // In the rejection texts, the host's line appears trimmed of spaces and line endings. Only a
  // missing answer or a parse failure is a rejection; any readable record, even one with success
  // false, is returned re-serialized without its unknown keys.
  const Case cases[] = {
      // It reads the request first: a close with the request unread would reset the connection.
      {"closes without an answer", replying(""), "rejected: Host closed connection without response"},
      {"blank response", replying("   \n"),
       "rejected: Failed to parse host response '': EOF while parsing a value at line 1 column 0"},
      {"not JSON", replying("hello\r\n"),
       "rejected: Failed to parse host response 'hello': expected value at line 1 column 1"},
      {"no success", replying("{\"data\":[]}\n"),
       "rejected: Failed to parse host response '{\"data\":[]}': missing field `success` at line 1 column 11"},
      {"extra keys", replying("{\"success\":true,\"rowsAffected\":1,\"extra\":{\"a\":1},\"lastInsertId\":2}\n"),
       R"({"success":true,"rowsAffected":1,"lastInsertId":2})"},
      {"failure with error", replying("{\"success\":false,\"error\":\"boom\"}\n"),
       R"({"success":false,"error":"boom"})"},
      {"failure without error", replying("{\"success\":false}\n"), R"({"success":false})"},
      {"response without line feed", replying("{\"success\":true,\"data\":[]}"), R"({"success":true,"data":[]})"},
  };
  // Each case gets a fresh host and connects again to its port.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(c.serve);
    connect_to(host.port());
    EXPECT_EQ(proxy(query("SELECT 1", Json::array(), "select")), c.answer);
  }
  // A failure without an error text is logged as '(none)'.
  EXPECT_TRUE(diagnostics.has_line("[vexo-db] Host reported error: boom"));
  EXPECT_TRUE(diagnostics.has_line("[vexo-db] Host reported error: (none)"));
}

TEST_F(WorkstationTest, TheRequestIsOneCompactLine) {
  std::promise<std::string> received;
  // The promise may be set only once, since a second set_value throws, so once guards it while
  // later statements are still answered.
  FakeHost host([&received, once = false](int fd) mutable {
    FakeHost::write(fd, kWelcome);
    std::string line = FakeHost::read_line(fd);
    // An empty line means connect_to_host's test connection, which sends no statement.
    if (line.empty()) return;
    if (!once) received.set_value(line);
    once = true;
    FakeHost::write(fd, "{\"success\":true,\"data\":[]}\n");
  });
  connect_to(host.port());
  proxy(query("SELECT ?\nFROM t", Json::parse(R"([null, 2.0, "a\"b"])"), "select"));
  // The newline in sql is escaped, 2.0 keeps its fraction, and the record ends with exactly one
  // line feed.
  EXPECT_EQ(received.get_future().get(),
            "{\"sql\":\"SELECT ?\\nFROM t\",\"params\":[null,2.0,\"a\\\"b\"],\"kind\":\"select\"}\n");
}

// Runs forward_query to completion on the runtime's io context. With use_future, get() rethrows
// whatever the coroutine threw, and that text is returned.
std::string forward_select(platform::Runtime& runtime, std::uint16_t port, database_proxy::ForwardLimits limits) {
  auto task = database_proxy::forward_query(runtime, "127.0.0.1:" + std::to_string(port),
                                            database_proxy::DbQuery{"SELECT 1"}, limits);
  try {
    asio::co_spawn(runtime.io(), std::move(task), asio::use_future).get();
    return "(answered)";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(ForwardLimitsTest, ASilentHostIsGivenUpOnWithAClearText) {
  using namespace std::chrono_literals;
  platform::Runtime runtime{2, 1};
  auto forward = [&runtime](std::uint16_t port, database_proxy::ForwardLimits limits) {
    return forward_select(runtime, port, limits);
  };
  // Both hosts keep their connections open and silent until this promise is set or 5 s pass, so
  // only the client's limits can end the waits.
  std::promise<void> done_waiting;
  auto released = done_waiting.get_future().share();
  FakeHost mute([released](int) { released.wait_for(5s); });
  FakeHost welcomes_only([released](int fd) {
    FakeHost::write(fd, kWelcome);
    released.wait_for(5s);
  });
  auto started = std::chrono::steady_clock::now();
  // ForwardLimits holds three durations. These texts show the second bounds the wait for the
  // welcome and the third the wait for the answer.
  EXPECT_EQ(forward(mute.port(), {1000ms, 100ms, 100ms}), "Failed to read welcome from host: timed out after 100 ms");
  EXPECT_EQ(forward(welcomes_only.port(), {1000ms, 100ms, 150ms}),
            "Failed to read response from host: timed out after 150 ms");
  // Both waits together must end well before the hosts' own 5 s, showing the limits cut them
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // Releases the handlers so they return instead of waiting out the 5 s.
  done_waiting.set_value();
}

// With time to spare: 32 MiB through loopback is slow on a loaded machine.
TEST(ForwardLimitsTest, AnEndlessWelcomeOrAnswerIsCutAtTheLineBound) {
  using namespace std::chrono_literals;
  platform::Runtime runtime{2, 1};
  // One byte over the bound, all spaces and no line feed, so the line never ends within the limit.
  const std::string endless_line(network::MAX_RESPONSE_LINE + 1, ' ');
  FakeHost endless_welcome([&endless_line](int fd) { FakeHost::write(fd, endless_line); });
  FakeHost endless_answer([&endless_line](int fd) {
    FakeHost::write(fd, kWelcome);
    FakeHost::read_line(fd);
    FakeHost::write(fd, endless_line);
  });
  // Generous time limits keep timeouts out of the picture. The welcome's overflow is wrapped with
  // its context, while the answer's is not.
  EXPECT_EQ(forward_select(runtime, endless_welcome.port(), {5s, 60s, 60s}),
            "Failed to read welcome from host: Host response too long: an answer may hold at most 33554432 bytes");
  EXPECT_EQ(forward_select(runtime, endless_answer.port(), {5s, 60s, 60s}),
            "Host response too long: an answer may hold at most 33554432 bytes");
}

TEST_F(WorkstationTest, TheDeprecatedCommandExecutesNothing) {
  // The deprecated command still parses its argument, but it answers with a failure record naming
  // the query instead of running it. It also creates no database file under the temporary home.
  Outcome answer = app.call("execute_host_query", query("DELETE FROM meetings"));
  ASSERT_TRUE(answer.ok()) << answer.message();
  EXPECT_EQ(answer.json().dump(),
            R"({"success":false,"error":"execute_host_query is no longer used; query was: DELETE FROM meetings"})");
  EXPECT_TRUE(diagnostics.has_line("[vexo-db] execute_host_query is deprecated — queries go through the TCP handler"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "org.brackenfold.vexo" / "vexo.db"));
  EXPECT_EQ(app.call("execute_host_query", {{"query", "DELETE"}}).message(),
            "invalid args `query` for command `execute_host_query`: invalid type: string \"DELETE\", expected struct "
            "DbQuery");
}

}  // namespace
}  // namespace vexo::testing
