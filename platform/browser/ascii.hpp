#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// Lower case for the ASCII letters only, as HTTP field names, hosts and HTML tag names compare.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace vexo::platform
