#pragma once

#include <vector>

#include "platform/shell/app_config.hpp"

namespace vexo {

// The label of the program's one window; the permission set is written for it.
inline constexpr const char* MAIN_WINDOW_LABEL = "main";

// Every bridge operation the page may call, for the window "main" and the program's own pages
// only. Nothing outside this list reaches a bridge.
std::vector<platform::Grant> permission_set();

}  // namespace vexo
