/*
 * Checks the grant list from permission_set() against platform::is_granted. One test counts grants
 * per bridge and requires each grant to name the main window, with no bridge and operation pair
 * repeated. The other test probes chosen pairs for a call from the main window with the flag set,
 * and expects every grant to be refused once the flag is false or the window differs.
 */
#include "src/lib/permission_set.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "platform/shell/permissions.hpp"

namespace vexo {
namespace {

TEST(PermissionSetTest, GrantsEachBridgeItsOperationsForTheMainWindowOnly) {
  // Exact per-bridge totals: adding or removing any grant changes a count and fails the
  // comparison.
  const std::map<std::string, int> expected_counts = {
      {"sql", 4},   {"dialog", 5}, {"fs", 7},        {"shell", 1}, {"app", 7},     {"event", 4},   {"image", 5},
      {"menu", 22}, {"path", 8},   {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26},
  };
  std::map<std::string, int> counts;
  std::set<std::tuple<std::string, std::string>> seen;
  for (const auto& grant : permission_set()) {
    EXPECT_EQ(grant.window, "main");
    // emplace returns false as its second value when the pair was already seen, which flags a
    // duplicate grant.
    EXPECT_TRUE(seen.emplace(grant.bridge, grant.operation).second) << grant.bridge << "|" << grant.operation;
    ++counts[grant.bridge];
  }
  EXPECT_EQ(counts, expected_counts);
}

TEST(PermissionSetTest, DecidesTheBridgeCallsTheInterfaceMakes) {
  auto grants = permission_set();
  // The window name plus a flag. In these tests only a true flag lets a grant apply, and a false
  // flag is reported as a foreign page.
  const platform::CallOrigin own{"main", true};
  struct Case {
    const char* bridge;
    const char* operation;
    bool granted;
  };
  // Mixes granted reads with refused writes and process calls. The last two cases show that bridge
  // and operation names match case-sensitively.
  const Case cases[] = {
      {"sql", "load", true},
      {"sql", "execute", true},
      {"sql", "execute_batch", true},
      {"sql", "select", true},
      {"sql", "close", false},
      {"dialog", "open", true},
      {"dialog", "save", true},
      {"dialog", "message", true},
      {"dialog", "ask", true},
      {"dialog", "confirm", true},
      {"fs", "read_text_file", true},
      {"fs", "exists", true},
      {"fs", "write_text_file", false},
      {"fs", "write_file", false},
      {"fs", "remove", false},
      {"fs", "rename", false},
      {"shell", "open", true},
      {"shell", "execute", false},
      {"shell", "spawn", false},
      {"window", "internal_toggle_maximize", true},
      {"window", "close", false},
      {"window", "set_title", false},
      {"SQL", "load", false},
      {"sql", "LOAD", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::is_granted(grants, c.bridge, c.operation, own), c.granted) << c.bridge << "|" << c.operation;

  // Every grant is refused when the flag is false or the window is "other", so no grant reaches
  // beyond the main window's own page.
  for (const auto& grant : grants) {
    EXPECT_FALSE(platform::is_granted(grants, grant.bridge, grant.operation, {"main", false}))
        << "granted to a foreign page: " << grant.bridge << "|" << grant.operation;
    EXPECT_FALSE(platform::is_granted(grants, grant.bridge, grant.operation, {"other", true}));
  }
}

}  // namespace
}  // namespace vexo
