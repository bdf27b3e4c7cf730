#pragma once

#include "platform/shell/app_config.hpp"

namespace vexo {

inline constexpr const char* APPLICATION_IDENTIFIER = "org.brackenfold.vexo";

// The configuration the program is built with: identity, the window "main", the SQL bridge's
// preload, the window icon, the permission set and the interface's files.
platform::AppConfig make_app_config();

}  // namespace vexo
