/*
 * Checks the Z85 encoder and decoder against the published vector and edge cases, and checks the
 * per-run invocation keys built on them. Every four bytes become five characters, so input whose
 * length is not a multiple of four bytes, or of five characters, is refused. Empty text decodes to
 * no bytes. Keys are sixteen random bytes encoded as twenty characters and compared whole by
 * key_equals.
 */
#include "platform/shell/invocation_key.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vexo::platform {
namespace {

// The published Z85 test vector.
const std::vector<std::uint8_t> kHelloBytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};

TEST(Z85Test, MatchesThePublishedTestVector) {
  EXPECT_EQ(z85_encode(kHelloBytes), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), kHelloBytes);
}

TEST(Z85Test, RoundTripsEveryByteValue) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(255 - i));
  auto text = z85_encode(bytes);
  ASSERT_TRUE(text);
  // 256 bytes make 64 groups of four, and 64 times 5 gives 320 characters.
  EXPECT_EQ(text->size(), 320u);
  EXPECT_EQ(z85_decode(*text), bytes);
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
}

TEST(Z85Test, RefusesWhatItCannotRepresent) {
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(z85_decode("HelloWorl"));
  EXPECT_FALSE(z85_decode("Hello Worl"));  // a blank is not in the alphabet
  EXPECT_FALSE(z85_decode("Hel\"o"));
  EXPECT_FALSE(z85_decode("%nSc1"));  // one past 2^32 - 1
  EXPECT_EQ(z85_decode(""), std::vector<std::uint8_t>{});
}

TEST(InvocationKeyTest, IsTwentyZ85CharactersOfSixteenFreshBytes) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    std::string key = new_invocation_key();
    ASSERT_EQ(key.size(), 20u);
    auto bytes = z85_decode(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(bytes->size(), 16u);
    keys.insert(key);
  }
  // Fifty keys with no repeats show that each call draws fresh bytes.
  EXPECT_EQ(keys.size(), 50u);
}

TEST(InvocationKeyTest, ComparesWholeKeysOnly) {
  EXPECT_TRUE(key_equals("HelloWorld", "HelloWorld"));
  EXPECT_FALSE(key_equals("HelloWorld", "HelloWorlD"));
  EXPECT_FALSE(key_equals("HelloWorld", "HelloWorl"));
  EXPECT_FALSE(key_equals("HelloWorld", "HelloWorld "));
  EXPECT_FALSE(key_equals("HelloWorld", ""));
}

}  // namespace
}  // namespace vexo::platform
