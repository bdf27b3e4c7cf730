#pragma once

#include <filesystem>
#include <string_view>

namespace vexo::platform {

// The file that a connection text "sqlite:<file>" names: <file> taken relative to `config_dir`,
// which it may not leave. Creates the folders up to the file. Throws SqlError.
std::filesystem::path database_file(std::string_view connection, const std::filesystem::path& config_dir);

}  // namespace vexo::platform
