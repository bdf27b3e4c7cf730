#include "platform/shell/json_nesting.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexo::platform {
namespace {

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonNestingTest, CountsOnlyBracketsThatOpenArraysAndObjects) {
  struct Case {
    std::string text;
    bool too_deep;
  };
  const Case cases[] = {
      {arrays(JSON_NESTING_LIMIT), false},
      {arrays(JSON_NESTING_LIMIT + 1), true},
      {"{\"a\":" + arrays(JSON_NESTING_LIMIT - 1) + "}", false},
      {"{\"a\":" + arrays(JSON_NESTING_LIMIT) + "}", true},
      {arrays(100000), true},
      // Side by side, not inside one another.
      {arrays(100) + "," + arrays(100), false},
      // Inside strings, escaped quotes and backslashes included, brackets are text.
      {"[\"" + std::string(1000, '[') + "\"]", false},
      {"[\"\\\"" + std::string(1000, '{') + "\"]", false},
      {"[\"\\\\\"," + arrays(JSON_NESTING_LIMIT) + "]", true},
      // Stray closing brackets do not buy depth.
      {std::string(50, ']') + arrays(JSON_NESTING_LIMIT + 1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(nests_too_deeply(c.text), c.too_deep) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace vexo::platform
