/*
 * Checks the text helpers. Full decoding replaces each maximal invalid subpart with one U+FFFD,
 * and only utf8_decode drops a single leading byte order mark. The file also checks reading one
 * sequence at a time, cutting at sequence boundaries, encoding code points, and Base64 with
 * padding. Expected output is built from the labelled cases, with r(n) giving n replacement
 * characters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text/base64.hpp"
#include "platform/text/utf8_decode.hpp"

namespace vexo::testing {
namespace {

constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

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
  // When the byte after a lead is already out of range for it, as in the overlong, surrogate and
  // above-U+10FFFF cases, the lead stands alone and each byte becomes one replacement. A valid
  // lead with too few continuations, as in the truncated cases, becomes one replacement for all
  // its bytes.
  const Case cases[] = {
      {"plain ASCII", "Bib 42", "Bib 42"},
      {"valid two, three and four byte sequences", "Zo\xC3\xAB \xE2\x80\x94 \xF0\x9F\x8F\x83",
       "Zo\xC3\xAB \xE2\x80\x94 \xF0\x9F\x8F\x83"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone continuation bytes",
       "a\x80\xBF"
       "b",
       "a" + r(2) + "b"},
      {"overlong two-byte lead", "\xC0\xAF", r(2)},
      {"overlong C1 lead", "\xC1\xBF", r(2)},
      {"overlong three-byte form", "\xE0\x80\xAF", r(3)},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", r(4)},
      {"surrogate U+D800", "\xED\xA0\x80", r(3)},
      {"surrogate U+DFFF", "\xED\xBF\xBF", r(3)},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r(4)},
      {"bytes F5 to FF", "\xF5\xF8\xFE\xFF", r(4)},
      {"truncated three-byte sequence before ASCII",
       "\xE2\x80"
       "x",
       r(1) + "x"},
      {"truncated four-byte sequence at the end", "ok\xF0\x9F\x8F", "ok" + r(1)},
      {"truncated two-byte sequence at the end", "\xC3", r(1)},
      {"truncated sequence followed by a valid one", "\xE2\x82\xC3\xA9", r(1) + "\xC3\xA9"},
      {"lead byte followed by a new lead", "\xE2\xE2\x82\xAC", r(1) + "\xE2\x82\xAC"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::utf8_decode(c.bytes), c.text) << c.what;
    // Without a leading mark in the input, both decoders must agree.
    EXPECT_EQ(platform::utf8_decode_without_bom(c.bytes), c.text) << c.what;
  }
}

TEST(Utf8Decode, DropsOnlyOneLeadingByteOrderMark) {
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB\xBFname,team"), "name,team");
  // Only the first of two leading marks goes; a mark later in the text stays.
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
  EXPECT_EQ(platform::utf8_decode("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
  // Two of the mark's three bytes form a truncated sequence, so they become a single replacement.
  EXPECT_EQ(platform::utf8_decode("\xEF\xBB"), r(1));
  // Text from a database keeps a leading mark: it is data there.
  EXPECT_EQ(platform::utf8_decode_without_bom("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
}

// What the callers that walk text themselves (quoted paths, trimming, the JSON reader) rely on.
TEST(Utf8Decode, ReadsOneSequenceAtATime) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
    std::uint32_t code_point;
    // This is the number of bytes consumed. An invalid read skips the whole maximal subpart, so
    // after a truncated sequence the caller resumes at the next byte, as the x at offset 3 shows.
    std::size_t length;
  };
  const Case cases[] = {
      {"ASCII", "A", true, 'A', 1},
      {"two bytes", "\xC3\xAB", true, 0xEB, 2},
      {"three bytes", "\xE2\x80\x94", true, 0x2014, 3},
      {"four bytes", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      {"stray continuation", "\x80x", false, 0xFFFD, 1},
      {"overlong lead", "\xC0\xAF", false, 0xFFFD, 1},
      {"surrogate stops after its lead", "\xED\xA0\x80", false, 0xFFFD, 1},
      {"truncated before ASCII", "\xF0\x9F\x8Fx", false, 0xFFFD, 3},
      {"truncated at the end", "\xE2\x80", false, 0xFFFD, 2},
  };
  for (const auto& c : cases) {
    platform::Utf8Sequence sequence = platform::utf8_sequence_at(c.bytes, 0);
    EXPECT_EQ(sequence.valid, c.valid) << c.what;
    EXPECT_EQ(sequence.code_point, c.code_point) << c.what;
    EXPECT_EQ(sequence.length, c.length) << c.what;
  }
  EXPECT_TRUE(platform::is_utf8("Zo\xC3\xAB \xF0\x9F\x8F\x83"));
  EXPECT_FALSE(platform::is_utf8("ok\xF0\x9F\x8F"));
}

TEST(Utf8Decode, CutsAndEncodesWholeSequences) {
  const std::string text = "ab\xE2\x80\x94";  // a, b, an em dash
  EXPECT_EQ(platform::utf8_cut(text, 1), 1u);
  // The dash fills bytes 2 to 4, so a cut at 3 or 4 would split it and falls back to 2; a limit
  // past the end gives the whole length, 5.
  EXPECT_EQ(platform::utf8_cut(text, 3), 2u);
  EXPECT_EQ(platform::utf8_cut(text, 4), 2u);
  EXPECT_EQ(platform::utf8_cut(text, 5), 5u);
  EXPECT_EQ(platform::utf8_cut(text, 9), 5u);

  std::string out;
  for (std::uint32_t code_point : {0x41u, 0xEBu, 0x2014u, 0x1F3C3u}) platform::append_utf8(out, code_point);
  EXPECT_EQ(out, "A\xC3\xAB\xE2\x80\x94\xF0\x9F\x8F\x83");
}

TEST(Base64, EncodesWithPadding) {
  // RFC 4648's test vectors.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::base64_encode(in), out) << in;
  // The length argument keeps the leading NUL; the output shows the standard alphabet's + and /.
  EXPECT_EQ(platform::base64_encode(std::string("\x00\xFF\xFE\x3E\x3F", 5)), "AP/+Pj8=");
}

}  // namespace
}  // namespace vexo::testing
