#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::platform {

// Every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percent_encode(std::string_view text);
// Nothing when a % is not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace vexo::platform
