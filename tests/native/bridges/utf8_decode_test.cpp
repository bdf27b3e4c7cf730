/*
 * Checks platform::utf8_decode and utf8_decode_without_bom on byte strings, and
 * platform::base64_encode on the standard vectors. Both decoders must return each valid sequence
 * unchanged and replace each maximal invalid subpart with one U+FFFD; only utf8_decode drops a
 * single leading byte order mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/base64.hpp"
#include "platform/text/utf8_decode.hpp"

namespace vexo::testing {
namespace {

constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

// Builds n replacement characters, 3 * n bytes, so expected outputs can be written by count.
std::string r(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += R;
  return out;
}

TEST(Utf8Decode, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // Overlong forms, surrogates and code points above U+10FFFF give one replacement per byte,
  // because their second byte already cannot follow the lead; a truncated but valid prefix gives a
  // single replacement.
  const Case cases[] = {
      {"plain ASCII", "Bib 42", "Bib 42"},
      {"valid two, three and four byte sequences", "Zo\xC3\xAB \xE2\x80\x94 \xF0\x9F\x8F\x83",
       "Zo\xC3\xAB \xE2\x80\x94 \xF0\x9F\x8F\x83"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone continuation bytes", "a\x80\xBF" "b", "a" + r(2) + "b"},
      {"overlong two-byte lead", "\xC0\xAF", r(2)},
      {"overlong C1 lead", "\xC1\xBF", r(2)},
      {"overlong three-byte form", "\xE0\x80\xAF", r(3)},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", r(4)},
      {"surrogate U+D800", "\xED\xA0\x80", r(3)},
      {"surrogate U+DFFF", "\xED\xBF\xBF", r(3)},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r(4)},
      {"bytes F5 to FF", "\xF5\xF8\xFE\xFF", r(4)},
      {"truncated three-byte sequence before ASCII", "\xE2\x80" "x", r(1) + "x"},
      {"truncated four-byte sequence at the end", "ok\xF0\x9F\x8F", "ok" + r(1)},
      {"truncated two-byte sequence at the end", "\xC3", r(1)},
      {"truncated sequence followed by a valid one", "\xE2\x82\xC3\xA9", r(1) + "\xC3\xA9"},
      {"lead byte followed by a new lead", "\xE2\xE2\x82\xAC", r(1) + "\xE2\x82\xAC"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"empty", "", ""},
  };
  // Both decoders must agree here, as none of these inputs starts with a byte order mark.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::utf8_decode(c.bytes), c.text) << c.what;
    EXPECT_EQ(platform::utf8_decode_without_bom(c.bytes), c.text) << c.what;
  }
}

TEST(Utf8Decode, DropsOnlyOneLeadingByteOrderMark) {
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB\xBFname,team"), "name,team");
  // Of two marks only the first is dropped.
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
  EXPECT_EQ(platform::utf8_decode("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
  // A mark cut short is just a truncated sequence and decodes to one replacement.
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB"), r(1));
  // Text from a database keeps a leading mark: it is data there.
  EXPECT_EQ(platform::utf8_decode_without_bom("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
}

TEST(Base64, EncodesWithPadding) {
  // RFC 4648's test vectors.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::base64_encode(in), out) << in;
  // The input has an embedded NUL, so it is built with an explicit length of 5; five bytes leave
  // two after one full group of three, so the output has 8 characters ending in one '='.
  EXPECT_EQ(platform::base64_encode(std::string("\x00\xFF\xFE\x3E\x3F", 5)), "AP/+Pj8=");
}

}  // namespace
}  // namespace vexo::testing
