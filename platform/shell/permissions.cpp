/*
 * Grants a call only for the program's own pages, and only on an exact match of window, bridge and
 * operation.
 */
#include "platform/shell/permissions.hpp"

#include <algorithm>

namespace vexo::platform {

bool is_granted(std::span<const Grant> grants, std::string_view bridge, std::string_view operation,
                const CallOrigin& origin) {
  if (!origin.own_page) return false;
  return std::ranges::any_of(grants, [&](const Grant& g) {
    return g.window == origin.window && g.bridge == bridge && g.operation == operation;
  });
}

}  // namespace vexo::platform
