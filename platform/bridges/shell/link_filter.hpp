#pragma once

#include <string_view>

namespace vexo::platform {

// True for the only links handed to the system's default handler: web (http, https, with a host),
// mail and telephone addresses. Blanks and control characters are never part of such a link.
bool is_openable_link(std::string_view url);

}  // namespace vexo::platform
