/*
 * Checks that developer_extras_wanted treats a null, empty or "0" value as off, and any other
 * shown value, such as "1" or "yes", as on.
 */
#include "platform/webview_gtk/developer_extras.hpp"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TEST(DeveloperExtras, VexoDevtoolsTurnsThemOnUnlessUnsetEmptyOrZero) {
  struct Case {
    const char* value;
    bool wanted;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& c : cases) EXPECT_EQ(developer_extras_wanted(c.value), c.wanted) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace vexo::platform
