#pragma once

#include "platform/shell/app_config.hpp"

namespace vexo {

inline constexpr const char* APPLICATION_IDENTIFIER = "org.brackenfold.vexo";
// The meeting file, as the SQL bridge names it: "vexo.db" in the configuration folder. The bridge
// preloads it, the interface loads it, and the host serves the file it resolves to.
inline constexpr const char* MEETING_DATABASE = "sqlite:vexo.db";

// The configuration the program is built with: identity, the window "main", the SQL bridge's
// preload, the window icon, the permission set and the interface's files.
platform::AppConfig make_app_config();

}  // namespace vexo
