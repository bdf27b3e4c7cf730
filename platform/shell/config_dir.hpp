#pragma once

#include <filesystem>
#include <string_view>

namespace vexo::platform {

// The application's configuration directory: $XDG_CONFIG_HOME/<identifier>, or
// ~/.config/<identifier> when XDG_CONFIG_HOME is unset, empty or relative. Created when missing.
// Throws std::runtime_error with the text the user reads.
std::filesystem::path application_config_dir(std::string_view identifier);

// The same folder, resolved but not created (for callers that report the two failures apart).
// Throws std::runtime_error with the text the user reads.
std::filesystem::path application_config_path(std::string_view identifier);

}  // namespace vexo::platform
