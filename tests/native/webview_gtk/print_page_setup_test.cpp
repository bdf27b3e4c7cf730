/*
 * Tests read_page_setup_request, which parses a JSON object with a "size" string and a four-entry
 * "margins_mm" array into a4 and landscape flags plus optional per-side margins. A null margin
 * leaves that side to the print dialog. Size words are matched whole and regardless of case or
 * order. Malformed or out-of-range input gives an empty result.
 */
#include "platform/webview_gtk/print_page_setup.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TEST(PageSetupRequest, ReadsTheSheetAndEachMarginOfARule) {
  auto request = read_page_setup_request(R"({"size":"A4 portrait","margins_mm":[12.5,12,8,12]})");
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->a4);
  EXPECT_FALSE(request->landscape);
  // Margins keep fractional values and the order in which they were given.
  EXPECT_EQ(request->margins_mm[0], 12.5);
  EXPECT_EQ(request->margins_mm[1], 12);
  EXPECT_EQ(request->margins_mm[2], 8);
  EXPECT_EQ(request->margins_mm[3], 12);
}

TEST(PageSetupRequest, ASideTheRuleLeavesOpenKeepsTheDialogsMargin) {
  auto request = read_page_setup_request(R"({"size":"","margins_mm":[0,null,null,0]})");
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->a4);
  EXPECT_EQ(request->margins_mm[0], 0);
  // Null entries become empty optionals, so the dialog's own margin is kept for those sides.
  EXPECT_FALSE(request->margins_mm[1]);
  EXPECT_FALSE(request->margins_mm[2]);
  EXPECT_EQ(request->margins_mm[3], 0);
}

TEST(PageSetupRequest, TheSizeIsReadByWholeWords) {
  struct Case {
    const char* size;
    bool a4, landscape;
  };
  for (auto [size, a4, landscape] :
       {Case{"a4 landscape", true, true}, Case{"landscape A4", true, true}, Case{"A4", true, false},
        Case{"a40 landscapes", false, false}, Case{"letter", false, false}}) {
    auto request =
        read_page_setup_request((std::string(R"({"size":")") + size + R"(","margins_mm":[1,1,1,1]})").c_str());
    ASSERT_TRUE(request) << size;
    EXPECT_EQ(request->a4, a4) << size;
    EXPECT_EQ(request->landscape, landscape) << size;
  }
}

TEST(PageSetupRequest, AMessageNoSheetCouldHaveIsIgnored) {
  // The rejected messages include: no margins, three or five entries, a negative value, 100.5, a
  // string, and a number too large for a double.
  for (const char* text :
       {"", "null", "[]", "{}", "not json", R"({"size":"A4"})", R"({"size":"A4","margins_mm":[1,2,3]})",
        R"({"size":"A4","margins_mm":[1,2,3,4,5]})", R"({"size":"A4","margins_mm":[-1,0,0,0]})",
        R"({"size":"A4","margins_mm":[0,0,0,100.5]})", R"({"size":"A4","margins_mm":[0,"10mm",0,0]})",
        R"({"size":"A4","margins_mm":[0,1e999,0,0]})"})
    EXPECT_FALSE(read_page_setup_request(text)) << text;
  EXPECT_FALSE(read_page_setup_request(nullptr));
  // Two hundred levels of nested arrays must also yield no request.
  std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_FALSE(read_page_setup_request(deep.c_str()));
}

}  // namespace
}  // namespace vexo::platform
