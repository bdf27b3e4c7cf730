/*
 * Tracks bracket depth in one pass, skipping string contents and escaped characters, and stops at
 * the first bracket past the limit.
 */
#include "platform/shell/json_nesting.hpp"

namespace vexo::platform {

bool nests_too_deeply(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JSON_NESTING_LIMIT) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string too_deep_text() {
  return "arrays and objects nest deeper than " + std::to_string(JSON_NESTING_LIMIT) + " levels";
}

}  // namespace vexo::platform
