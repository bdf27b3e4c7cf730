#pragma once

#include <filesystem>
#include <string>

namespace vexo::platform {

// The whole content of a file. Throws std::runtime_error with the operating system's text.
std::string read_whole_file(const std::filesystem::path& path);

}  // namespace vexo::platform
