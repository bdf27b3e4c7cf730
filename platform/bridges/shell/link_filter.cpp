/*
 * Decides whether a URL may be handed to the system's link handler. It rejects blanks and control
 * bytes, checks the scheme's syntax and compares it case-insensitively, then applies a per-scheme
 * rule to what follows the colon.
 */
#include "platform/bridges/shell/link_filter.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace vexo::platform {
namespace {

bool is_scheme_char(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

}  // namespace

bool is_openable_link(std::string_view url) {
  // Bytes at or below space and DEL reject the whole link. Bytes from 0x80 up pass this check.
  if (std::ranges::any_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) return false;
  auto colon = url.find(':');
  // A colon in the first position means an empty scheme.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view raw_scheme = url.substr(0, colon);
  // The scheme must start with a letter and hold only letters, digits, '+', '-' and '.'.
  if (!std::isalpha(static_cast<unsigned char>(raw_scheme.front())) ||
      !std::ranges::all_of(raw_scheme, [](unsigned char c) { return is_scheme_char(c); }))
    return false;
  std::string scheme(raw_scheme);
  // Lower-casing the copy lets "HTTPS:" match "https".
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest = url.substr(colon + 1);

  if (scheme == "http" || scheme == "https")
    return rest.starts_with("//") && rest.size() > 2 && rest.find_first_of("/?#", 2) != 2;
  // A bare "mailto:" or "tel:" is refused.
  if (scheme == "mailto" || scheme == "tel") return !rest.empty();
  return false;
}

}  // namespace vexo::platform
