/*
 * Drives the discover_hosts command through AppHarness against FakeHost listeners on loopback
 * addresses and reads the scan's progress from captured stderr. Each test sets
 * DISCOVERY_SUBNETS_VARIABLE to choose which subnets are scanned, and TearDown clears it again.
 * The tests pin the scan order and where it stops: at the first subnet with answers, or after ten
 * hosts. They also pin which port counts, which override entries are taken, and how an empty
 * override behaves. The last test calls choose_subnets directly, without the override.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/network/discovery.hpp"
#include "tests/native/network/loopback.hpp"
#include "tests/native/support/app_harness.hpp"

namespace vexo::testing {
namespace {

// Every scan here is confined to loopback subnets of its own, so tests running side by side
// never see each other's listeners.
class DiscoveryTest : public ::testing::Test {
 protected:
  // The last argument 1 overwrites any earlier value, so a test can call this more than once.
  void scan_only(const char* subnets) { setenv(network::DISCOVERY_SUBNETS_VARIABLE, subnets, 1); }
  // Unsetting keeps a later test from inheriting this test's subnets.
  void TearDown() override { unsetenv(network::DISCOVERY_SUBNETS_VARIABLE); }

  // Hosts listening on {subnet}.{n}:{port}.
  void listen_on(const std::string& subnet, std::vector<int> numbers, std::uint16_t port = network::DISCOVERY_PORT) {
    // Each host gets a callback that does nothing.
    for (int n : numbers)
      hosts.push_back(std::make_unique<FakeHost>([](int) {}, (subnet + "." + std::to_string(n)).c_str(), port));
  }

  Json discover() {
    // Fails the test if no override is set, because the scan would then fall back to real subnets.
    EXPECT_NE(std::getenv(network::DISCOVERY_SUBNETS_VARIABLE), nullptr) << "a scan must never leave loopback";
    Outcome outcome = app.call("discover_hosts");
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    // On failure the caller gets an empty Json, so its own comparison fails too instead of reading
    // a missing payload.
    return outcome.ok() ? outcome.json() : Json();
  }

  // Declared first so that output from the harness's construction is captured as well.
  StderrCapture diagnostics;
  AppHarness app;
  std::vector<std::unique_ptr<FakeHost>> hosts;
};

TEST_F(DiscoveryTest, HostsOfTheFirstSubnetWithAnswersAreReportedInOrder) {
  scan_only("127.71.1,127.71.2");
  // Listening on .200 before .9 still yields 9 first. Plain string order would put "…200" first,
  // so the result is ordered by the last number.
  listen_on("127.71.1", {200, 9});
  listen_on("127.71.2", {1});
  EXPECT_EQ(discover().dump(), R"(["127.71.1.9","127.71.1.200"])");
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Starting host discovery scan..."));
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Scanning 127.71.1.* subnet"));
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Found host at 127.71.1.9"));
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Found 2 host(s) in 127.71.1.*, stopping scan"));
  // The second subnet also has a listener, but it is never scanned.
  EXPECT_FALSE(diagnostics.has_line("[vexo-network] Scanning 127.71.2.* subnet"));
}

TEST_F(DiscoveryTest, AnEmptySubnetPassesTheScanOnToTheNext) {
  // The space after the comma is accepted, so list entries are trimmed.
  scan_only("127.72.1, 127.72.2");
  listen_on("127.72.2", {254});
  EXPECT_EQ(discover().dump(), R"(["127.72.2.254"])");
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Scanning 127.72.1.* subnet"));
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Found 1 host(s) in 127.72.2.*, stopping scan"));
}

TEST_F(DiscoveryTest, TheScanStopsAtTheTenthHost) {
  scan_only("127.73.1,127.73.2");
  // Twelve listeners, of which exactly ten must be reported.
  listen_on("127.73.1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Json found = discover();
  ASSERT_EQ(found.size(), 10u);
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Found 10 hosts, stopping scan"));
  // Nothing is probed after the tenth answer. Which ten answered is not fixed: a probe of a
  // loaded machine may miss its time limit.
  std::string text = diagnostics.text();
  std::size_t reported = 0;
  for (auto at = text.find("Found host at "); at != std::string::npos; at = text.find("Found host at ", at + 1))
    ++reported;
  EXPECT_EQ(reported, 10u);
  // When the ten-host cap ends the scan, the per-subnet stop line is not printed.
  EXPECT_EQ(text.find("host(s) in"), std::string::npos);
}

TEST_F(DiscoveryTest, NothingListeningOnTheDiscoveryPortIsAnEmptyAnswer) {
  scan_only("127.74.1");
  // Listening one port above the discovery port.
  listen_on("127.74.1", {5}, network::DISCOVERY_PORT + 1);  // a host on another port is never found
  EXPECT_EQ(discover().dump(), "[]");
  std::string text = diagnostics.text();
  // The summary line must be the last thing printed.
  EXPECT_TRUE(text.ends_with("[vexo-network] No hosts found on any subnet\n")) << text;
}

TEST_F(DiscoveryTest, TheOverrideTakesWellFormedLoopbackSubnetsOnly) {
  // Refuses, in turn, a four-part address, a host name and an octet over 255; only the well-formed
  // loopback entry is scanned.
  scan_only("127.75.1.0,localhost,127.300.1,127.75.1");
  listen_on("127.75.1", {3});
  EXPECT_EQ(discover().dump(), R"(["127.75.1.3"])");
  for (const char* refused : {"127.75.1.0", "localhost", "127.300.1"})
    EXPECT_TRUE(diagnostics.has_line(std::string("[vexo-network] Ignoring discovery subnet ") + refused +
                                     ": VEXO_DISCOVERY_SUBNETS takes loopback subnets only"));
}

TEST_F(DiscoveryTest, AnEmptyOverrideScansNothing) {
  // An empty value and a value holding only a separator and spaces both parse to no subnets.
  for (const char* empty : {"", " , "}) {
    scan_only(empty);
    EXPECT_EQ(discover().dump(), "[]") << '"' << empty << '"';
  }
  std::string text = diagnostics.text();
  // With nothing to scan there is no per-subnet scan and no fallback to local-IP detection or the
  // common list.
  EXPECT_EQ(text.find(".* subnet"), std::string::npos) << text;
  EXPECT_EQ(text.find("Detected local IP"), std::string::npos);
  EXPECT_EQ(text.find("common subnets"), std::string::npos);
}

TEST(SubnetChoiceTest, TheLocalAddressPicksItsOwnSubnetElseTheFallbackLists) {
  StderrCapture diagnostics;
  // An IPv4 address yields only its first three octets as a subnet.
  EXPECT_EQ(network::choose_subnets("10.1.2.3"), std::vector<std::string>{"10.1.2"});
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Detected local IP: 10.1.2.3"));
  // Without an address, the five-entry fallback list is used.
  EXPECT_EQ(network::choose_subnets(std::nullopt),
            (std::vector<std::string>{"192.168.1", "192.168.0", "192.168.3", "10.0.0", "172.16.0"}));
  EXPECT_TRUE(diagnostics.has_line("[vexo-network] Could not detect local IP, scanning common subnets"));
  // A non-IPv4 address gives a four-entry list that leaves out 192.168.3.
  EXPECT_EQ(network::choose_subnets("fe80::1"),
            (std::vector<std::string>{"192.168.1", "192.168.0", "10.0.0", "172.16.0"}));
}

}  // namespace
}  // namespace vexo::testing
