/*
 * Drives the call router through an AppHarness with the SQL and file-system bridges added, and
 * checks which calls reach a bridge. A call needs the run's invocation key, a name inside the
 * granted permission set, and an origin from our own page in the main window. Any miss is answered
 * with an error and has no effect. The tests check both the error text and that state stayed as it
 * was.
 */
#include "platform/shell/call_router.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bridges/bridges.hpp"
#include "tests/native/support/app_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

constexpr const char* kDb = "sqlite:vexo.db";

class CallRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_bridge(platform::make_sql_bridge());
    app.add_bridge(platform::make_fs_bridge());
  }

  Outcome select_one() {
    return app.call("plugin:sql|select", {{"db", kDb}, {"query", "SELECT 1 AS one"}, {"values", Json::array()}});
  }

  // Declared before app, so the temporary config home exists before the harness is built and is
  // removed only after the harness is gone.
  TempConfigHome home;
  AppHarness app;
};

TEST_F(CallRouterTest, CallWithoutTheRunsKeyIsRefusedAndRunsNothing) {
  // Flipping the last character gives a key of the same length that differs in one place; the
  // other bad keys are empty, one character too long and one character short.
  std::string wrong = app.key();
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  for (const std::string& key : {std::string(), wrong, app.key() + "x", app.key().substr(1)}) {
    Outcome outcome = AppHarness::wait(app.start("set_network_mode", {{"mode", "workstation"}}, &key));
    ASSERT_FALSE(outcome.ok()) << "key '" << key << "' accepted";
    EXPECT_EQ(outcome.message(), "Invalid invocation key");
    outcome = AppHarness::wait(app.start("plugin:sql|load", {{"db", kDb}}, &key));
    EXPECT_FALSE(outcome.ok());
  }
  // Mode is still host, so no refused set_network_mode took effect.
  EXPECT_EQ(app.status()["mode"], "host");
  // No database file exists under the config home, so no refused load opened it.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "org.brackenfold.vexo-test" / "vexo.db"));
  app.expect_each_answered_once();
}

TEST_F(CallRouterTest, GrantedBridgeCallReachesTheBridge) {
  Outcome loaded = app.call("plugin:sql|load", {{"db", kDb}});
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  // load answers with the db string it was given.
  EXPECT_EQ(loaded.json(), kDb);
  Outcome rows = select_one();
  ASSERT_TRUE(rows.ok()) << rows.message();
  EXPECT_EQ(rows.json(), Json::parse(R"([{"one":1}])"));
}

TEST_F(CallRouterTest, OperationsOutsideThePermissionSetAreRefusedBeforeTheBridge) {
  ASSERT_TRUE(app.call("plugin:sql|load", {{"db", kDb}}).ok());
  auto target = home.path() / "written.txt";
  // Includes a case variant (Select), a bare plugin name, an empty name and an unknown bridge, so
  // names must match exactly.
  const std::string refused[] = {
      "plugin:sql|close", "plugin:fs|write_text_file", "plugin:fs|remove", "plugin:sql|Select", "plugin:sql",
      "plugin:|",         "plugin:nosuch|open"};
  for (const std::string& name : refused) {
    Outcome outcome = app.call(name, {{"db", kDb}, {"path", target.string()}, {"data", "x"}});
    ASSERT_FALSE(outcome.ok()) << name << " answered " << outcome.json().dump();
    EXPECT_EQ(outcome.message(), "Command " + name + " not allowed by ACL");
  }
  // Nothing the refused calls asked for happened: the database is still open, no file written.
  EXPECT_TRUE(select_one().ok());
  EXPECT_FALSE(std::filesystem::exists(target));
  app.expect_each_answered_once();
}

TEST_F(CallRouterTest, PageThatIsNotOursOrAnotherWindowIsRefused) {
  struct Case {
    const char* what;
    platform::CallOrigin origin;
  };
  for (const Case& c :
       {Case{"foreign page", {"main", false}}, Case{"other window", {"second", true}}, Case{"no window", {"", true}}}) {
    // Only the origin differs from a call that would be granted.
    Outcome outcome = AppHarness::wait(app.start("plugin:sql|load", {{"db", kDb}}, nullptr, c.origin));
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.message(), "Command plugin:sql|load not allowed by ACL") << c.what;
  }
  // None of the refused loads created the database file.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "org.brackenfold.vexo-test" / "vexo.db"));
}

}  // namespace
}  // namespace vexo::testing
