#include "src/network/quoted_path.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <span>
#include <utility>
#include <string_view>

namespace vexo::network {
namespace {

struct Range {
  std::uint32_t first, last;
};

// Controls, format characters, separators other than the plain space, private use and
// noncharacters: what a reader cannot see or tell apart.
constexpr Range kUnprintable[] = {
    {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x1680, 0x1680},
    {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000},
    {0xD800, 0xF8FF}, {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFF}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

// Combining marks, which would otherwise merge with the character before them.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool in(std::uint32_t cp, std::span<const Range> ranges) {
  for (const Range& r : ranges)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

// The code point starting at bytes[i] and its length, or nullopt for bytes that are not UTF-8.
std::optional<std::pair<std::uint32_t, std::size_t>> decode(std::string_view bytes, std::size_t i) {
  auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) return std::pair<std::uint32_t, std::size_t>{b0, 1};
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || b0 > 0xF4 || i + length > bytes.size()) return std::nullopt;
  std::uint32_t cp = b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::pair{cp, length};
}

}  // namespace

std::string quoted_path(const std::filesystem::path& path) {
  std::string_view bytes = path.native();
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    auto decoded = decode(bytes, i);
    if (!decoded) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
    auto [cp, length] = *decoded;
    switch (cp) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (in(cp, kUnprintable) || in(cp, kCombining)) out += fmt::format("\\u{{{:x}}}", cp);
        else out += bytes.substr(i, length);
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace vexo::network
