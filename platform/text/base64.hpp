#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// Standard base64 (RFC 4648 alphabet, "=" padding); empty input gives "".
std::string base64_encode(std::string_view bytes);

}  // namespace vexo::platform
