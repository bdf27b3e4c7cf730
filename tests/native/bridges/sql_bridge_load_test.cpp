// What a load of the "sql" bridge keeps: a database that opened, with its one thread, up to a bound;
// nothing at all for a load that failed.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "platform/bridges/bridges.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/eventually.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

constexpr std::size_t kBound = 16;

std::size_t entries(const char* folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}
std::size_t threads() { return entries("/proc/self/task"); }
std::size_t descriptors() { return entries("/proc/self/fd"); }

std::string db(int i) { return "sqlite:db" + std::to_string(i) + ".db"; }

class SqlBridgeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.add(platform::make_sql_bridge()); }

  std::filesystem::path config_dir() const { return home.path() / harness.config().identifier; }
  Outcome load(const std::string& name) { return harness.call("plugin:sql|load", {{"db", name}}); }
  Outcome select(const std::string& name, const std::string& query) {
    return harness.call("plugin:sql|select", {{"db", name}, {"query", query}});
  }

  TempConfigHome home;
  BridgeHarness harness;
};

TEST_F(SqlBridgeLoadTest, FailedLoadsLeaveNoThreadNorDescriptorAndLaterCallsAreRefused) {
  std::filesystem::create_directories(config_dir());
  // A folder where each file should be: SQLite cannot open it.
  for (int i = 0; i < 300; ++i) std::filesystem::create_directory(config_dir() / ("db" + std::to_string(i) + ".db"));
  ASSERT_FALSE(load(db(0)).ok());  // the pool's threads are all up after the first
  std::size_t threads_before = threads(), descriptors_before = descriptors();

  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(db(i));
    EXPECT_EQ(error_of(load(db(i))),
              "unable to open database file: " + (config_dir() / ("db" + std::to_string(i) + ".db")).string());
    EXPECT_EQ(error_of(select(db(i), "SELECT 1")), "Database " + db(i) + " is not loaded");
    EXPECT_EQ(error_of(harness.call("plugin:sql|execute", {{"db", db(i)}, {"query", "SELECT 1"}})),
              "Database " + db(i) + " is not loaded");
  }
  EXPECT_EQ(threads(), threads_before);
  EXPECT_EQ(descriptors(), descriptors_before);
  // None of them counts against the bound.
  for (int i = 300; i < 300 + static_cast<int>(kBound); ++i) EXPECT_EQ(value_of(load(db(i))), db(i));
}

TEST_F(SqlBridgeLoadTest, AtMostSixteenDatabasesAreOpenAtOnceAndClosingOneMakesRoom) {
  std::size_t threads_before = threads();
  for (int i = 0; i < static_cast<int>(kBound); ++i) ASSERT_EQ(value_of(load(db(i))), db(i));
  EXPECT_EQ(threads(), threads_before + kBound);  // one thread per open database

  EXPECT_EQ(error_of(load(db(99))),
            "Cannot load sqlite:db99.db: 16 databases are open already, the most kept open at once");
  EXPECT_EQ(error_of(select(db(99), "SELECT 1")), "Database sqlite:db99.db is not loaded");
  EXPECT_FALSE(std::filesystem::exists(config_dir() / "db99.db"));
  // A database already open is loaded again as before.
  EXPECT_EQ(value_of(load(db(3))), db(3));

  ASSERT_EQ(value_of(harness.call("plugin:sql|close", {{"db", db(3)}})), true);
  EXPECT_EQ(value_of(load(db(99))), db(99));
  EXPECT_EQ(value_of(select(db(99), "SELECT 9 AS n")).dump(), R"([{"n":9}])");

  ASSERT_EQ(value_of(harness.call("plugin:sql|close", Json::object())), true);
  // The closes finish on the blocking pool after their answer.
  EXPECT_TRUE(eventually([&] { return threads() == threads_before; }))
      << threads() << " threads, not " << threads_before;
}

TEST_F(SqlBridgeLoadTest, LoadsOfOneNameAtTheSameTimeShareOneConnection) {
  std::size_t threads_before = threads();
  std::vector<std::future<Outcome>> loads;
  for (int i = 0; i < 40; ++i) loads.push_back(harness.start("plugin:sql|load", {{"db", "sqlite:shared.db"}}));
  for (auto& answer : loads) {
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(value_of(answer.get()), "sqlite:shared.db");
  }
  EXPECT_EQ(threads(), threads_before + 1);
  ASSERT_TRUE(
      harness.call("plugin:sql|execute", {{"db", "sqlite:shared.db"}, {"query", "CREATE TEMP TABLE t (x)"}}).ok());
  EXPECT_EQ(value_of(select("sqlite:shared.db", "SELECT count(*) AS n FROM temp.t")).dump(), R"([{"n":0}])");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The size of the address space in use now, from /proc/self/statm (pages).
rlim_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Starts nothing, in a fresh process: with too little address space left for a thread's stack, the
// load is refused with the reason, the name stays unloaded, and a later load once there is room
// works.
void load_while_no_thread_can_start() {
  TempConfigHome home;
  BridgeHarness harness;
  harness.add(platform::make_sql_bridge());
  auto show = [](const char* what, const Outcome& outcome) {
    std::cerr << what << ": " << (outcome.ok() ? outcome.json().dump() : "error " + outcome.message()) << "\n";
  };
  show("first", harness.call("plugin:sql|load", {{"db", "sqlite:first.db"}}));

  pthread_attr_t attr;
  std::size_t stack = 0;
  pthread_getattr_default_np(&attr);
  pthread_attr_getstacksize(&attr, &stack);
  pthread_attr_destroy(&attr);
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  rlimit tight = old;
  tight.rlim_cur = address_space_in_use() + stack / 2;
  setrlimit(RLIMIT_AS, &tight);
  show("starved", harness.call("plugin:sql|load", {{"db", "sqlite:second.db"}}));
  setrlimit(RLIMIT_AS, &old);

  show("select", harness.call("plugin:sql|select", {{"db", "sqlite:second.db"}, {"query", "SELECT 1 AS one"}}));
  show("again", harness.call("plugin:sql|load", {{"db", "sqlite:second.db"}}));
  show("after", harness.call("plugin:sql|select", {{"db", "sqlite:second.db"}, {"query", "SELECT 1 AS one"}}));
  std::exit(0);
}

TEST(SqlBridgeLoadDeathTest, AWorkerWhoseThreadCannotStartLeavesNothingForTheNextStatement) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs the address space a tight limit takes away";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(load_while_no_thread_can_start(), ::testing::ExitedWithCode(0),
              "first: \"sqlite:first.db\"\n"
              "starved: error Cannot load sqlite:second\\.db: no thread could be started for it: Resource temporarily "
              "unavailable\n"
              "select: error Database sqlite:second\\.db is not loaded\n"
              "again: \"sqlite:second\\.db\"\n"
              "after: \\[\\{\"one\":1\\}\\]\n");
}

}  // namespace
}  // namespace vexo::testing
