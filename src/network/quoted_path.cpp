#include "src/network/quoted_path.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <utility>
#include <string_view>

#include <glib.h>

namespace vexo::network {
namespace {

// What a reader cannot see or tell apart: controls, format characters, unassigned code points
// (noncharacters among them), private use, surrogates and every separator but the plain space.
bool is_unprintable(gunichar cp) {
  switch (g_unichar_type(cp)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR: return true;
    case G_UNICODE_SPACE_SEPARATOR: return cp != ' ';
    default: return false;
  }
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
  static constexpr std::uint32_t SMALLEST_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < SMALLEST_FOR_LENGTH[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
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
        // A combining mark would merge with the character before it.
        if (is_unprintable(cp) || g_unichar_ismark(cp)) out += fmt::format("\\u{{{:x}}}", cp);
        else out += bytes.substr(i, length);
    }
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace vexo::network
