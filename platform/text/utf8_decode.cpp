/*
 * Decodes UTF-8 byte by byte as the WHATWG decoder does. utf8_sequence_at classifies one sequence
 * at a position and decides validity for both is_utf8 and utf8_decode_without_bom. The decoder
 * replaces each maximal invalid subpart with one U+FFFD. utf8_cut backs a byte limit up to a
 * sequence boundary, and append_utf8 encodes one code point.
 */
#include "platform/text/utf8_decode.hpp"

namespace vexo::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t i) {
  auto lead = static_cast<std::uint8_t>(bytes[i]);
  if (lead <= 0x7F) return {true, lead, 1};
  std::size_t needed = 0;
  std::uint32_t code_point = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  // C0 and C1 could only encode code points below U+0080, so two-byte leads start at C2, and F5–FF
  // never lead a valid sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;  // overlong
    if (lead == 0xED) upper = 0x9F;  // surrogates
    needed = 2;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;  // overlong
    if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
    needed = 3;
    code_point = lead & 0x07;
  } else {
    // A stray continuation byte (80–BF) or an impossible lead is one invalid byte on its own.
    return {false, kReplacementCharacter, 1};
  }
  for (std::size_t seen = 1; seen <= needed; ++seen) {
    // The bytes so far are one maximal subpart; a byte that does not fit starts afresh.
    if (i + seen >= bytes.size()) return {false, kReplacementCharacter, seen};
    auto byte = static_cast<std::uint8_t>(bytes[i + seen]);
    // Returning `seen` consumes only the lead and the bytes that fitted. For E2 82 41, the subpart
    // E2 82 becomes one U+FFFD, and 41 is decoded next as "A".
    if (byte < lower || byte > upper) return {false, kReplacementCharacter, seen};
    // The narrowed range applies only to the second byte; later bytes take the full 80–BF range.
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  // Worked example for E2 82 AC: the lead gives 0x02, then (0x02<<6)|0x02 = 0x82, then
  // (0x82<<6)|0x2C = 0x20AC, with length 3.
  return {true, code_point, needed + 1};
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Sequence sequence = utf8_sequence_at(bytes, i);
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

std::size_t utf8_cut(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  // Stepping back over continuation bytes lands on the lead of the sequence the limit falls
  // inside, and that sequence is dropped whole. For "aé" (61 C3 A9) with limit 2, text[2] is A9,
  // so the cut is 1.
  std::size_t cut = limit;
  while (cut > 0 && is_utf8_continuation(text[cut])) --cut;
  return cut;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // Two bytes, 110xxxxx 10xxxxxx, carry 11 bits; U+00E9 gives C3 A9.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    // Four bytes cover U+10000 and up; the header's limit of U+10FFFF keeps the lead within F0–F4.
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string utf8_decode_without_bom(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII is copied directly, without calling utf8_sequence_at.
    if (static_cast<std::uint8_t>(bytes[i]) <= 0x7F) {
      out += bytes[i++];
      continue;
    }
    Utf8Sequence sequence = utf8_sequence_at(bytes, i);
    // A valid sequence is already UTF-8: copy it as it stands.
    if (sequence.valid) out.append(bytes.substr(i, sequence.length));
    else out += kReplacement;
    i += sequence.length;
  }
  return out;
}

std::string utf8_decode(std::string_view bytes) {
  // Only a mark at the very start is dropped; one further in is decoded as text.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return utf8_decode_without_bom(bytes);
}

}  // namespace vexo::platform
