#pragma once

#include <filesystem>
#include <string>

namespace vexo::network {

// A path as messages and log lines show it: between double quotation marks, with backslashes,
// quotation marks, tab, CR, LF and NUL escaped (\\ \" \' \t \r \n \0), other unprintable
// characters and combining marks as \u{hex}, and each byte that is not UTF-8 as \xHH.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace vexo::network
