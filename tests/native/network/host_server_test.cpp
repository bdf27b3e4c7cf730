/*
 * Drives the LAN host server end to end: each test starts it through the application harness with
 * start_as_host, talks to it over loopback with raw socket clients, and compares exact reply lines
 * and the diagnostics it writes to standard error. The fixture's members are built in declaration
 * order, so the configuration home and the capture of standard error exist before the harness, and
 * they outlive it. The tests cover request framing, error replies, limits on line length and
 * logging, ports held by this or another program, concurrent clients, statements interrupted when
 * their client leaves, running out of descriptors and the loopback-only bind. Timing relies on
 * polling helpers that wait for a condition, not on fixed sleeps, apart from one short pause.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/lib/program_config.hpp"
#include "src/network/descriptor_limit.hpp"
#include "src/network/host_server.hpp"
#include "src/network/quoted_path.hpp"
#include "tests/native/network/loopback.hpp"
#include "tests/native/support/app_harness.hpp"
#include "tests/native/support/eventually.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// The greeting the host sends first on a connection, line feed included; tests compare whole reads
// against it.
const std::string kWelcome = "{\"message\":\"Connected to VEXO host\",\"status\":\"connected\"}\n";

class HostServerTest : public ::testing::Test {
 protected:
  // Starts a host on a port the system chooses and answers that port.
  std::uint16_t start_host() {
    // Port 0 lets the system pick a free port. The state records the argument, so the real port is
    // read from the server's bound endpoint instead.
    Outcome started = app.call("start_as_host", {{"port", 0}});
    EXPECT_TRUE(started.ok()) << started.message();
    return served_port(app.manager());
  }

  // The database file sits in the application's folder inside the temporary configuration home.
  std::filesystem::path db_path() const { return home.path() / APPLICATION_IDENTIFIER / "vexo.db"; }

  // Waits for the handler of `peer` to end, in any of the ways the protocol allows: the stream's
  // end, a failed read (a reset among them) or a failed send.
  bool handler_ended(const std::string& peer) const {
    // A clean disconnect must appear as a whole line. The three failure lines are matched only by
    // their prefix, because each ends with an operating system message that varies.
    return eventually([&] {
      std::string text = diagnostics.text();
      return diagnostics.has_line("[vexo-network] Client " + peer + " disconnected") ||
             text.find("[vexo-network] Failed to send welcome to " + peer + ": ") != std::string::npos ||
             text.find("[vexo-network] Error reading from client " + peer + ": ") != std::string::npos ||
             text.find("[vexo-network] Error sending response to " + peer + ": ") != std::string::npos;
    });
  }

  TempConfigHome home;
  // Declared before the harness so that it is in place before the harness starts, and goes only
  // after the harness is destroyed.
  StderrCapture diagnostics;
  AppHarness app;
};

TEST_F(HostServerTest, StartsOnTheArgumentsPortAndRecordsItInTheState) {
  Outcome started = app.call("start_as_host", {{"port", 0}});
  ASSERT_TRUE(started.ok()) << started.message();
  EXPECT_EQ(started.json(), nullptr);
  // Formed from the argument, not from the port the system chose.
  EXPECT_EQ(app.status().dump(), R"({"mode":"host","connected":true,"host_address":"0.0.0.0:0","local_ip":null})");
  EXPECT_NE(served_port(app.manager()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(db_path().parent_path()));
  EXPECT_FALSE(std::filesystem::exists(db_path()));  // opened only by the first request

  std::string quoted = network::quoted_path(db_path());
  // The whole capture must equal these five lines in this order. Each line shows port 0 because it
  // is formed from the argument.
  std::string expected =
      "[vexo-network] Resolved host DB path: " + quoted + "\n" + "[vexo-network] Attempting to bind to 0.0.0.0:0\n" +
      "[vexo-network] Successfully bound to 0.0.0.0:0\n" + "[vexo-network] Host will serve SQLite file at " + quoted +
      "\n" + "[vexo-network] Host server started and listening on port 0\n";
  EXPECT_EQ(diagnostics.text(), expected);
}

TEST_F(HostServerTest, GreetsAndAnswersPipelinedRequestsInOrder) {
  RawClient client(start_host());
  EXPECT_EQ(client.read_line(), kWelcome);
  // One write: CRLF, a bare line feed and a blank line among three requests.
  client.send(
      "{\"sql\":\"CREATE TABLE t(x)\"}\r\n\n   \t\n"
      "{\"sql\":\"INSERT INTO t VALUES (?)\",\"params\":[\"a\\\"b\"]}\n"
      "[\"SELECT x FROM t\",[],\"select\"]\n");
  // Blank and white-space-only lines get no answer, so three requests give exactly three replies.
  // CREATE reports no rows and lastInsertId 0.
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"rowsAffected\":0,\"lastInsertId\":0}\n");
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"rowsAffected\":1,\"lastInsertId\":1}\n");
  // The array form, holding sql, params and kind, works as well as the object form, and the
  // escaped quote in the parameter comes back unchanged.
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"data\":[{\"x\":\"a\\\"b\"}]}\n");
  // The same connection takes more.
  client.send("{\"sql\":\"SELECT count(*) AS n FROM t\",\"kind\":\"select\"}\n");
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"data\":[{\"n\":1}]}\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(db_path()));
  // has_line needs a whole line, so this also shows that the carriage return was stripped before
  // the request was logged.
  EXPECT_TRUE(
      diagnostics.has_line("[vexo-network] Received from " + client.peer_text() + ": {\"sql\":\"CREATE TABLE t(x)\"}"));
}

TEST_F(HostServerTest, AnInvalidRequestIsAnsweredAndTheConnectionStaysOpen) {
  RawClient client(start_host());
  client.read_line();
  // The two invalid requests are each answered with an error that gives the parser's position, and
  // the third is still served on the same connection.
  client.send("not json\n{\"params\":[]}\n{\"sql\":\"SELECT 1 AS one\",\"kind\":\"select\"}\n");
  EXPECT_EQ(client.read_line(),
            "{\"success\":false,\"error\":\"Invalid query JSON: expected ident at line 1 column 2\"}\n");
  EXPECT_EQ(client.read_line(),
            "{\"success\":false,\"error\":\"Invalid query JSON: missing field `sql` at line 1 column 13\"}\n");
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"data\":[{\"one\":1}]}\n");
}

TEST_F(HostServerTest, ARequestWithoutAFinalLineFeedIsAnsweredBeforeTheHandlerEnds) {
  RawClient client(start_host());
  client.read_line();
  client.send("{\"sql\":\"SELECT 2 AS two\",\"kind\":\"select\"}");
  // Half-closing makes the end of the stream the only end of the last request.
  client.shutdown_send();
  EXPECT_EQ(client.read_line(), "{\"success\":true,\"data\":[{\"two\":2}]}\n");
  // at_end tells a closed stream from a host that has only gone quiet.
  EXPECT_TRUE(client.at_end());
  EXPECT_TRUE(diagnostics.wait_for_line("[vexo-network] Client " + client.peer_text() + " disconnected"))
      << diagnostics.text();
}

TEST_F(HostServerTest, BytesThatAreNotUtf8EndTheHandlerWithoutAnAnswer) {
  RawClient client(start_host());
  client.read_line();
  // A 0xFF byte can never occur in UTF-8, so reading the line fails. No reply is sent and the host
  // closes the connection.
  client.send("{\"sql\":\"SELECT '\xFF'\"}\n");
  EXPECT_TRUE(client.at_end());
  EXPECT_TRUE(diagnostics.wait_for_line("[vexo-network] Error reading from client " + client.peer_text() +
                                        ": stream did not contain valid UTF-8"));
}

TEST_F(HostServerTest, AnOverlongRequestLineIsRefusedAndTheConnectionClosed) {
  RawClient client(start_host(), "127.0.0.1", 30);  // 16 MiB take a while on a loaded machine
  client.read_line();
  // The JSON around the filler pushes the line past MAX_REQUEST_LINE. It is sent from a second
  // thread so that the send, which can block, runs while this thread reads the refusal.
  std::thread flood([&client] {
    try {
      client.send("{\"sql\":\"SELECT '" + std::string(network::MAX_REQUEST_LINE, 'x') + "'\"}\n");
    } catch (const std::exception&) {
      // The host may close before the whole line is out.
    }
  });
  // The limit in the message is 16 * 1024 * 1024 bytes.
  EXPECT_EQ(client.read_line(),
            "{\"success\":false,\"error\":\"Request too long: a request line may hold at most 16777216 bytes\"}\n");
  EXPECT_TRUE(client.at_end());
  // Joined only after the close has been seen, so the flood has either finished or been cut off by
  // then.
  flood.join();
  EXPECT_TRUE(diagnostics.wait_for_line("[vexo-network] Error reading from client " + client.peer_text() +
                                        ": request line longer than 16777216 bytes"));
}

TEST_F(HostServerTest, ARequestLineIsLoggedWholeUpToOneKibibyteAndCutAfterIt) {
  RawClient client(start_host());
  client.read_line();
  const std::string head = "{\"sql\":\"SELECT length(?) AS n\",\"kind\":\"select\",\"params\":[\"";
  const std::string tail = "\"]}";
  // A request of `size` bytes whose parameter is `pad` repeated, `filler` bytes of ASCII first.
  auto request = [&](std::size_t size, std::size_t filler, const std::string& pad) {
    std::string text = head + std::string(filler, 'a');
    while (text.size() + tail.size() < size) text += pad;
    return text + tail;
  };
  struct Case {
    std::string request;
    std::string logged;
  };
  std::string whole = request(1024, 0, "b");
  std::string one_over = request(1025, 0, "b");
  // "é" is two bytes; the 1,024th byte is the first of one, so the cut falls before it.
  std::string split = request(1100, 1023 - head.size(), "é");
  // 3 MiB is within the line limit, so it is answered, but it is logged only up to the cut.
  std::string huge = request(3 * 1024 * 1024, 0, "c");
  const Case cases[] = {
      {whole, whole},
      {one_over, one_over.substr(0, 1024) + "… (1025 bytes)"},
      {split, split.substr(0, 1023) + "… (" + std::to_string(split.size()) + " bytes)"},
      {huge, huge.substr(0, 1024) + "… (3145728 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.size());
    client.send("  " + c.request + "\r\n");  // white space around the line is not counted
    // Only the fixed prefix is compared, because n varies. value_or turns a missing reply into a
    // failed comparison.
    ASSERT_EQ(client.read_line().value_or("").substr(0, 29), "{\"success\":true,\"data\":[{\"n\":");
    EXPECT_TRUE(diagnostics.has_line("[vexo-network] Received from " + client.peer_text() + ": " + c.logged));
  }
  EXPECT_EQ(whole.size(), 1024u);
  EXPECT_EQ(huge.size(), 3u * 1024 * 1024);
  // The logs for all four cases stay under 8 KiB, so the 3 MiB line was never written out whole.
  EXPECT_LT(diagnostics.text().size(), 8u * 1024);
}

TEST_F(HostServerTest, AProbeThatOpensAndClosesIsLoggedAsADisconnect) {
  std::uint16_t port = start_host();
  std::string peer;
  {
    // The inner scope closes the probe right after it connects, before the welcome is read.
    RawClient probe(port);
    peer = probe.peer_text();
  }
  // A hard assertion, because the waits below mean nothing unless the host saw the connection.
  ASSERT_TRUE(diagnostics.wait_for_line("[vexo-network] Client connected from " + peer));
  EXPECT_TRUE(diagnostics.wait_for_line("[vexo-network] Handling client connection from " + peer));
  // The probe may close before the welcome has gone out or been read: then sending it fails, or
  // the close arrives as a reset.
  EXPECT_TRUE(handler_ended(peer)) << diagnostics.text();
}

TEST_F(HostServerTest, ASecondStartOnABusyPortFailsAndTheFirstServerKeepsServing) {
  std::uint16_t port = start_host();
  Outcome again = app.call("start_as_host", {{"port", port}});
  ASSERT_FALSE(again.ok());
  // Error 98 is EADDRINUSE on Linux. It comes back as a plain bind failure because the port is
  // held by this process's own server.
  EXPECT_EQ(again.message(), "Failed to bind: Address already in use (os error 98)");
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Failed to bind to port " + std::to_string(port) +
                                   ": Address already in use (os error 98)"));
  // The failed start leaves the first server's recorded address and its bound port unchanged.
  EXPECT_EQ(app.status()["host_address"], "0.0.0.0:0");
  EXPECT_EQ(served_port(app.manager()), port);

  RawClient client(port);
  // The first server still greets new clients.
  EXPECT_EQ(client.read_line(), kWelcome);
}

TEST_F(HostServerTest, APortHeldByAnyListenerButThisProcesssOwnServerBelongsToAnotherProgram) {
  struct Holder {
    const char* what;
    FakeHost::Serve serve;
  };
  // Another copy of this program greets exactly like this one: it is still another program, whose
  // file the workstations would write into.
  const Holder holders[] = {
      {"greets with the welcome line, as another copy does", [](int fd) { FakeHost::write(fd, kWelcome); }},
      {"greets with another line", [](int fd) { FakeHost::write(fd, "SSH-2.0-OpenSSH_9.2\r\n"); }},
      {"closes at once", [](int) {}},
      {"stays silent", [](int fd) { FakeHost::read_line(fd); }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    // Each listener takes a fresh port that the system chooses on loopback.
    FakeHost other(holder.serve);
    Outcome started = app.call("start_as_host", {{"port", other.port()}});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.message(), "Port " + std::to_string(other.port()) + " is in use by another program");
    EXPECT_TRUE(diagnostics.has_line("[vexo-network] Failed to bind to port " + std::to_string(other.port()) +
                                     ": Address already in use (os error 98)"));
    // After a failed start the state shows the host mode, but not connected and with no address.
    EXPECT_EQ(app.status().dump(), R"({"mode":"host","connected":false,"host_address":null,"local_ip":null})");
    // The host must name the holder as another program without connecting to it, not even one that
    // greets the way a copy of this program does.
    EXPECT_EQ(other.accepted(), 0) << "the host dialled the other listener";
  }

  // With this process's own server on one port, another port held elsewhere is still another's.
  std::uint16_t own = start_host();
  FakeHost other([](int fd) { FakeHost::write(fd, kWelcome); });
  EXPECT_EQ(app.call("start_as_host", {{"port", other.port()}}).message(),
            "Port " + std::to_string(other.port()) + " is in use by another program");
  // A port held by this process's own server still gives the plain bind failure, not the message
  // about another program.
  EXPECT_EQ(app.call("start_as_host", {{"port", own}}).message(),
            "Failed to bind: Address already in use (os error 98)");
}

TEST_F(HostServerTest, ClientsAreServedAtTheSameTime) {
  RawClient setup(start_host());
  setup.read_line();
  // The second reply confirms that the file is now in WAL journal mode.
  setup.send("{\"sql\":\"CREATE TABLE t(x)\"}\n{\"sql\":\"PRAGMA journal_mode=WAL\",\"kind\":\"select\"}\n");
  // Discards the CREATE reply.
  setup.read_line();
  EXPECT_EQ(setup.read_line(), "{\"success\":true,\"data\":[{\"journal_mode\":\"wal\"}]}\n");

  // One client holds its connection silent; the others are not held up by it.
  constexpr int kClients = 8, kEach = 25;
  std::uint16_t port = served_port(app.manager());
  std::vector<std::thread> clients;
  // Atomic because all client threads update it. A bad reply is counted as missing, not asserted
  // inside a thread.
  std::atomic<int> answered{0};
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      RawClient client(port);
      client.read_line();
      for (int i = 0; i < kEach; ++i) {
        // The values c * 100 + i are distinct for 8 clients of 25 inserts each, since i stays
        // below 100.
        client.send("{\"sql\":\"INSERT INTO t VALUES (?)\",\"params\":[" + std::to_string(c * 100 + i) + "]}\n");
        auto line = client.read_line();
        if (line && line->starts_with("{\"success\":true,\"rowsAffected\":1")) ++answered;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered, kClients * kEach);
  setup.send("{\"sql\":\"SELECT count(DISTINCT x) AS n FROM t\",\"kind\":\"select\"}\n");
  // 8 * 25 = 200 distinct values, so every insert from every thread landed.
  EXPECT_EQ(setup.read_line(), "{\"success\":true,\"data\":[{\"n\":200}]}\n");
}

// Runs until it is interrupted.
const std::string kEndless =
    R"({"sql":"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT max(n) AS m FROM c","kind":"select"})"
    "\n";

TEST_F(HostServerTest, StatementsThatNeverEndHoldUpOnlyTheirOwnConnections) {
  std::uint16_t port = start_host();
  // More than any small pool of threads would have.
  std::vector<std::unique_ptr<RawClient>> endless;
  for (int i = 0; i < 8; ++i) {
    endless.push_back(std::make_unique<RawClient>(port));
    endless.back()->read_line();
    endless.back()->send(kEndless);
  }
  // Waits until each endless statement has been logged as received, and so is under way, before
  // trying the quick client. substr drops the line feed, which the log line does not carry.
  for (auto& client : endless)
    ASSERT_TRUE(diagnostics.wait_for_line("[vexo-network] Received from " + client->peer_text() + ": " +
                                          kEndless.substr(0, kEndless.size() - 1)));
  RawClient quick(port);
  quick.read_line();
  quick.send("{\"sql\":\"SELECT 1 AS one\",\"kind\":\"select\"}\n");
  // Answered while all eight endless statements are still running.
  EXPECT_EQ(quick.read_line(), "{\"success\":true,\"data\":[{\"one\":1}]}\n");

  // Clients that hang up take their statements with them.
  std::vector<std::string> peers;
  for (auto& client : endless) peers.push_back(client->peer_text());
  // Destroying the clients closes their sockets. Each handler must notice this and end, even
  // though its statement never finishes.
  endless.clear();
  for (const auto& peer : peers) EXPECT_TRUE(handler_ended(peer)) << peer;
}

TEST_F(HostServerTest, AStatementWhoseClientHasGoneIsInterruptedAndItsLockReleased) {
  RawClient setup(start_host());
  setup.read_line();
  // Row 1 goes in first, so an insert that adds nothing leaves the next insert with id 2.
  setup.send("{\"sql\":\"CREATE TABLE t(x)\"}\n{\"sql\":\"INSERT INTO t VALUES (1)\"}\n");
  setup.read_line();
  setup.read_line();
  std::string peer;
  {
    // A write that holds the file's write lock while it searches for ever (and inserts nothing).
    const std::string request =
        "{\"sql\":\"INSERT INTO t SELECT n FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
        "SELECT n FROM c) WHERE n < 0\"}";
    RawClient writer(served_port(app.manager()));
    writer.read_line();
    peer = writer.peer_text();
    writer.send(request + "\n");
    ASSERT_TRUE(diagnostics.wait_for_line("[vexo-network] Received from " + peer + ": " + request));
    // Gives the statement time to start and take the write lock before the writer leaves scope and
    // its socket closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(handler_ended(peer)) << diagnostics.text();
  // Within the busy timeout: the lock was let go, not waited out.
  setup.send("{\"sql\":\"INSERT INTO t VALUES (2)\"}\n");
  // lastInsertId 2 shows that the interrupted insert added no row.
  EXPECT_EQ(setup.read_line(), "{\"success\":true,\"rowsAffected\":1,\"lastInsertId\":2}\n");
}

TEST_F(HostServerTest, AnInterruptedStatementIsAnsweredWhileTheConnectionCanStillCarryIt) {
  RawClient client(start_host());
  client.read_line();
  client.send(kEndless);
  ASSERT_TRUE(diagnostics.wait_for_line("[vexo-network] Received from " + client.peer_text() + ": " +
                                        kEndless.substr(0, kEndless.size() - 1)));
  client.shutdown_send();  // gone, as far as the host can tell, yet able to read
  // The error for the interrupted statement still reaches the client, because the client's reading
  // half stays open.
  EXPECT_EQ(client.read_line(), "{\"success\":false,\"error\":\"Row read failed: interrupted\"}\n");
  EXPECT_TRUE(client.at_end()) << diagnostics.text();
}

TEST_F(HostServerTest, TheListenerOutlivesRunningOutOfDescriptors) {
  std::uint16_t port = start_host();
  // Made before the limit drops: connecting them takes no descriptor of this process.
  constexpr int kClients = 24;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int open = 0;
  // Counts the descriptors open now by probing each number with F_GETFD.
  for (int fd = 0; fd < 65536; ++fd) open += ::fcntl(fd, F_GETFD) != -1;
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(open + 4);  // room for a few accepted connections only
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  sockaddr_in host = loopback_address("127.0.0.1", port);
  // The connects complete through the listen backlog even while the host cannot accept.
  for (int fd : clients) ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host), 0);
  // Error 24 is EMFILE: the limit was reached when the host tried to accept.
  bool exhausted = diagnostics.wait_for_line("[vexo-network] Accept error: Too many open files (os error 24)");
  ::setrlimit(RLIMIT_NOFILE, &saved);
  // The limit is put back before this assertion, so a failure does not leave the process starved
  // of descriptors for later tests.
  ASSERT_TRUE(exhausted) << diagnostics.text();

  // Once descriptors are free again, every waiting client is welcomed, and new ones too.
  for (int fd : clients) {
    timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string welcome;
    char c;
    while (welcome.size() < kWelcome.size() && ::recv(fd, &c, 1, 0) == 1) welcome += c;
    // Every queued client is welcomed, so the listener kept accepting after the error.
    EXPECT_EQ(welcome, kWelcome);
    ::close(fd);
  }
  RawClient later(port);
  EXPECT_EQ(later.read_line(), kWelcome);
}

TEST_F(HostServerTest, ABurstOfAThousandConnectsIsWelcomedWhole) {
  // Raises the soft limit up to the hard limit, which the next assertion checks.
  network::raise_descriptor_limit();
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  ASSERT_EQ(limit.rlim_cur, limit.rlim_max);
  // Both ends of each of the 1,000 connections live in this process, about 2,000 descriptors, plus
  // some margin.
  if (limit.rlim_cur < 2200) GTEST_SKIP() << "the hard limit of descriptors is below 2,200";

  std::uint16_t port = start_host();
  constexpr int kClients = 1000;
  sockaddr_in host = loopback_address("127.0.0.1", port);
  std::vector<int> clients;
  // All connects are under way before any welcome is read.
  for (int i = 0; i < kClients; ++i) {
    // Non-blocking, so all 1,000 connects start at once instead of one after another.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host);
    // EINPROGRESS only means that a non-blocking connect is still under way.
    ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
    clients.push_back(fd);
  }
  int welcomed = 0;
  for (int fd : clients) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval patience{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string welcome;
    char chunk[128];
    ssize_t n;
    while (welcome.size() < kWelcome.size() && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
      welcome.append(chunk, static_cast<std::size_t>(n));
    welcomed += welcome == kWelcome;
  }
  for (int fd : clients) ::close(fd);
  EXPECT_EQ(welcomed, kClients);
  // No accept ever failed during the burst.
  EXPECT_EQ(diagnostics.text().find("Accept error"), std::string::npos);
}

TEST_F(HostServerTest, UnderTestTheHostListensOnLoopbackOnly) {
  // The test environment restricts the host to loopback, and this test fails at once if that
  // restriction is missing.
  ASSERT_STREQ(std::getenv(network::HOST_BIND_VARIABLE), "127.0.0.1") << "a test host must not reach the network";
  start_host();
  EXPECT_EQ(served_endpoint(app.manager()).address().to_string(), "127.0.0.1");

  // A non-loopback value has to be refused before anything binds. It is put back right after the
  // call so that the rest of the process still binds to loopback.
  setenv(network::HOST_BIND_VARIABLE, "192.0.2.7", 1);
  Outcome widened = app.call("start_as_host", {{"port", 0}});
  setenv(network::HOST_BIND_VARIABLE, "127.0.0.1", 1);
  EXPECT_EQ(widened.message(), "Failed to bind: VEXO_HOST_BIND_ADDRESS takes a loopback address only");
}

TEST_F(HostServerTest, ArgumentAndFolderFailuresStartNothing) {
  // 70000 is above 65535, the largest u16.
  Outcome out_of_range = app.call("start_as_host", {{"port", 70000}});
  EXPECT_EQ(out_of_range.message(),
            "invalid args `port` for command `start_as_host`: invalid value: integer `70000`, expected u16");
  // An empty object has no port key at all.
  Outcome missing = app.call("start_as_host", Json::object());
  EXPECT_EQ(missing.message(),
            "invalid args `port` for command `start_as_host`: command start_as_host missing required key port");

  // The configuration home is a file, so the application's folder cannot be made in it.
  std::ofstream(home.path() / "blocker") << "x";
  // With the configuration home pointing at a regular file, the folder cannot be made inside it
  // and the error is ENOTDIR (20).
  setenv("XDG_CONFIG_HOME", (home.path() / "blocker").c_str(), 1);
  Outcome blocked = app.call("start_as_host", {{"port", 0}});
  EXPECT_EQ(blocked.message(), "Failed to create app config dir: Not a directory (os error 20)");
  EXPECT_EQ(app.status().dump(), R"({"mode":"host","connected":false,"host_address":null,"local_ip":null})");
  // Port 0 means that no server was started.
  EXPECT_EQ(served_port(app.manager()), 0);
}

}  // namespace
}  // namespace vexo::testing
