#include "platform/text/utf8_decode.hpp"

#include <cstdint>

namespace vexo::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string utf8_decode_without_bom(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t needed = 0, seen = 0, start = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;

  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (byte <= 0x7F) {
        out += static_cast<char>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;  // overlong
        if (byte == 0xED) upper = 0x9F;  // surrogates
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;  // overlong
        if (byte == 0xF4) upper = 0x8F;  // above U+10FFFF
        needed = 3;
      } else {
        out += kReplacement;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence so far is one maximal subpart; this byte starts afresh.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += kReplacement;
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      // A valid sequence is already UTF-8: copy it as it stands.
      out.append(bytes.substr(start, needed + 1));
      needed = seen = 0;
    }
  }
  if (needed != 0) out += kReplacement;
  return out;
}

std::string utf8_decode(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return utf8_decode_without_bom(bytes);
}

}  // namespace vexo::platform
