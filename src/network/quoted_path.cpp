#include "src/network/quoted_path.hpp"

#include <fmt/format.h>
#include <string_view>

#include <glib.h>

#include "platform/text/utf8_decode.hpp"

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

}  // namespace

std::string quoted_path(const std::filesystem::path& path) {
  std::string_view bytes = path.native();
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    auto [valid, cp, length] = platform::utf8_sequence_at(bytes, i);
    if (!valid) {
      // Bytes that are not UTF-8 are written one by one, in hexadecimal.
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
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
