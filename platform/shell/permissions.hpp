#pragma once

#include <span>
#include <string_view>

#include "platform/shell/app_config.hpp"

namespace vexo::platform {

// Where a page call came from, as the front-end saw it.
struct CallOrigin {
  std::string_view window;
  bool own_page = false;  // a page the program serves itself
};

// True when a grant names this bridge and operation for the calling window, and the calling page
// is one of the program's own.
bool is_granted(std::span<const Grant> grants, std::string_view bridge, std::string_view operation,
                const CallOrigin& origin);

}  // namespace vexo::platform
