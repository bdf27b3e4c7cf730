#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::platform {

// What the bytes from one position hold, by the WHATWG decoder: one code point, or one maximal
// invalid subpart (a stray continuation byte, an overlong or surrogate lead, a truncated
// sequence). `length` is never 0.
struct Utf8Sequence {
  bool valid;
  std::uint32_t code_point;  // U+FFFD for an invalid subpart
  std::size_t length;
};

// `i` < bytes.size().
Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t i);

bool is_utf8(std::string_view bytes);

// True for the bytes that continue a sequence (10xxxxxx).
inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The longest prefix of at most `limit` bytes that cuts no sequence in half.
std::size_t utf8_cut(std::string_view text, std::size_t limit);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t code_point);

// Bytes to UTF-8 text: each maximal invalid subpart becomes one U+FFFD.
std::string utf8_decode_without_bom(std::string_view bytes);

// As above, after dropping a leading byte-order mark: what a text file holds.
std::string utf8_decode(std::string_view bytes);

}  // namespace vexo::platform
