/*
 * Exercises the command table through AppHarness: each test calls a command by name with JSON
 * arguments, then checks the Outcome and the shared network state that app.status() reports. The
 * fixture declares TempConfigHome before AppHarness, so the config home is built first and torn
 * down last. hold_state() hands out the state's lock. Holding it shows that calls run as separate
 * tasks, and that a call which needs no state is answered while the others wait. The last test
 * builds a harness without the network state and expects every state-using command to be rejected.
 */
#include "src/lib/commands.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "tests/native/support/app_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// The status a fresh harness reports. Tests compare it as dumped text, so key order counts as well
// as values.
constexpr const char* kAtStart = R"({"mode":"host","connected":false,"host_address":null,"local_ip":null})";

class CommandTableTest : public ::testing::Test {
 protected:
  // What a successful connect_to_host or start_as_host leaves in the state.
  void connected_to(const char* address) {
    // The guard lives only for these two writes and releases the lock at the end of the scope; a
    // guard still held would keep every later state-using call waiting.
    auto guard = app.hold_state();
    (*guard)->connected = true;
    (*guard)->host_address = address;
  }

  // Declared before app so that it is constructed first and destroyed after it.
  TempConfigHome home;
  AppHarness app;
};

TEST_F(CommandTableTest, StatusAtStart) { EXPECT_EQ(app.status().dump(), kAtStart); }

TEST_F(CommandTableTest, NamesOutsideTheTableAreNotFound) {
  // Each entry differs from a real command only in case, surrounding whitespace, a trailing
  // newline or separator style, or is a bare, prefixed or empty name; lookup is exact, so all of
  // them miss.
  for (const char* name : {"Get_network_status", "GET_NETWORK_STATUS", "get_network_status ", " get_network_status",
                           "get_network_status\n", "set_network_Mode", "get-network-status", "getNetworkStatus",
                           "plugin", "plugin|sql", "", "run"}) {
    // A valid mode is passed so that a rejection can only come from the name.
    Outcome outcome = app.call(name, {{"mode", "host"}});
    ASSERT_FALSE(outcome.ok()) << "'" << name << "' answered " << outcome.json().dump();
    // The name is echoed verbatim, whitespace and newline included.
    EXPECT_EQ(outcome.message(), std::string("Command ") + name + " not found");
  }
  // A failed lookup leaves the state as it started.
  EXPECT_EQ(app.status().dump(), kAtStart);
  app.expect_each_answered_once();
}

TEST_F(CommandTableTest, SetNetworkModeSwitchesModeClearsConnectedAndKeepsTheAddress) {
  struct Step {
    const char* connected_to;
    const char* mode;
    const char* status;
  };
  for (const Step& step : {
           Step{"192.168.1.20:5900", "workstation",
                R"({"mode":"workstation","connected":false,"host_address":"192.168.1.20:5900","local_ip":null})"},
           Step{"0.0.0.0:5900", "workstation",
                R"({"mode":"workstation","connected":false,"host_address":"0.0.0.0:5900","local_ip":null})"},
           Step{"0.0.0.0:6000", "host",
                R"({"mode":"host","connected":false,"host_address":"0.0.0.0:6000","local_ip":null})"},
       }) {
    connected_to(step.connected_to);
    Outcome outcome = app.call("set_network_mode", {{"mode", step.mode}});
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    // Success carries a null payload; the change is only visible through status.
    EXPECT_EQ(outcome.json(), nullptr);
    EXPECT_EQ(app.status().dump(), step.status);
  }
}

TEST_F(CommandTableTest, SetNetworkModeRejectsAnyOtherTextAndChangesNothing) {
  // Moves the state off its start so that a rejection which reset it would show up.
  ASSERT_TRUE(app.call("set_network_mode", {{"mode", "workstation"}}).ok());
  connected_to("hall-pc:5900");
  Json before = app.status();
  // Only the exact lowercase words are accepted; case, padding, a newline, a plural and the text
  // "null" all fail.
  for (const char* mode : {"Workstation", "HOST", " host", "host ", "", "workstation\n", "hosts", "null"}) {
    Outcome outcome = app.call("set_network_mode", {{"mode", mode}});
    ASSERT_FALSE(outcome.ok()) << "'" << mode << "' accepted";
    EXPECT_EQ(outcome.message(), "Invalid mode");
  }
  // Compared as Json against the snapshot, so every field, including connected=true, must survive.
  EXPECT_EQ(app.status(), before);
}

TEST_F(CommandTableTest, ArgumentsFollowTheConvention) {
  struct Case {
    Json args;
    const char* rejection;  // null: accepted
  };
  // Argument errors follow one form, naming the key and the command and then the decoding reason;
  // extra keys are ignored.
  const Case cases[] = {
      {Json::object(),
       "invalid args `mode` for command `set_network_mode`: command set_network_mode missing required key mode"},
      {{{"mode", 1}},
       "invalid args `mode` for command `set_network_mode`: invalid type: integer `1`, expected a string"},
      {{{"mode", nullptr}},
       "invalid args `mode` for command `set_network_mode`: invalid type: null, expected a string"},
      {{{"mode", "workstation"}, {"x", 1}}, nullptr},
      // The shared state comes from the shell, whatever the call carries.
      {{{"mode", "workstation"}, {"manager", {{"state", {{"mode", "host"}}}}}}, nullptr},
  };
  for (const Case& c : cases) {
    Outcome outcome = app.call("set_network_mode", c.args);
    if (c.rejection) {
      ASSERT_FALSE(outcome.ok()) << c.args.dump();
      EXPECT_EQ(outcome.message(), c.rejection);
    } else {
      ASSERT_TRUE(outcome.ok()) << c.args.dump() << ": " << outcome.message();
      // Every accepted case asks for workstation, so mode must read workstation after each one.
      EXPECT_EQ(app.status()["mode"], "workstation");
    }
  }
  // get_network_status ignores its arguments: passing connected=true does not change the reply,
  // which still reports false.
  Outcome extra = app.call("get_network_status", {{"mode", "x"}, {"connected", true}});
  ASSERT_TRUE(extra.ok());
  EXPECT_EQ(extra.json()["connected"], false);
}

// The table starts each call as its own task and returns at once; a task that waits for the
// state's lock holds up nobody, and each call is answered when the lock comes free.
TEST_F(CommandTableTest, CallsRunAsTasksThatWaitWithoutBlocking) {
  // Holding the lock here makes every state-using call started below wait.
  auto held = app.hold_state();
  std::vector<std::future<Outcome>> statuses;
  for (int i = 0; i < 2; ++i) statuses.push_back(app.start("get_network_status", Json::object()));
  auto set = app.start("set_network_mode", {{"mode", "workstation"}});
  // 50 ms with no answer shows that each status task is blocked on the lock while start() has
  // already returned.
  for (auto& status : statuses) EXPECT_EQ(status.wait_for(50ms), std::future_status::timeout);
  // A zero wait only polls; set_network_mode is still pending too.
  EXPECT_EQ(set.wait_for(0ms), std::future_status::timeout);

  // Calls that need no lock are still answered while the others wait.
  Outcome unknown = app.call("nope");
  EXPECT_EQ(unknown.message(), "Command nope not found");

  (*held)->connected = true;
  (*held)->host_address = "10.1.1.1:5900";
  held.reset();
  // Only host_address is checked, because connected depends on whether set_network_mode ran before
  // each status task.
  for (auto& status : statuses) {
    Outcome outcome = AppHarness::wait(std::move(status));
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_EQ(outcome.json()["host_address"], "10.1.1.1:5900");
  }
  EXPECT_TRUE(AppHarness::wait(std::move(set)).ok());
  // The set call ran, changing the mode and clearing connected while keeping the address written
  // above.
  EXPECT_EQ(app.status().dump(),
            R"({"mode":"workstation","connected":false,"host_address":"10.1.1.1:5900","local_ip":null})");
  app.expect_each_answered_once();
}

TEST_F(CommandTableTest, ManyConcurrentCallsAreEachAnsweredOnce) {
  std::vector<std::future<Outcome>> calls;
  for (int i = 0; i < 300; ++i) {
    // Of each three calls, the first sets a mode (workstation when i is even, host when odd, so 0
    // and 6 give workstation and 3 gives host), the second reads status, and the third sends the
    // invalid "HOST".
    if (i % 3 == 0) calls.push_back(app.start("set_network_mode", {{"mode", i % 2 ? "host" : "workstation"}}));
    else if (i % 3 == 1) calls.push_back(app.start("get_network_status", Json::object()));
    else calls.push_back(app.start("set_network_mode", {{"mode", "HOST"}}));
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Outcome outcome = AppHarness::wait(std::move(calls[i]));
    if (i % 3 == 2) {
      // Mapping success to "" makes a wrongly accepted call fail this comparison with a readable
      // value.
      EXPECT_EQ(outcome.ok() ? "" : outcome.message(), "Invalid mode");
    } else {
      ASSERT_TRUE(outcome.ok()) << outcome.message();
      if (i % 3 == 1) {
        // No call here connects, so every status reads connected false whatever mode it sees.
        EXPECT_EQ(outcome.json()["connected"], false);
      }
    }
  }
  app.expect_each_answered_once();
}

TEST(CommandTableWithoutStateTest, RejectsInsteadOfRunningWithoutTheNetworkState) {
  // The harness is built without registering the network state.
  AppHarness app(/*register_manager=*/false);
  Outcome outcome = app.call("get_network_status");
  ASSERT_FALSE(outcome.ok());
  // The call is rejected with a message naming the command, instead of running without state.
  EXPECT_EQ(outcome.message(),
            "state not managed for command `get_network_status`: the network state was never registered");
}

}  // namespace
}  // namespace vexo::testing
