#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// Bytes to UTF-8 text by the WHATWG decoder: each maximal invalid subpart (a stray continuation
// byte, an overlong or surrogate lead, a truncated sequence) becomes one U+FFFD.
std::string utf8_decode_without_bom(std::string_view bytes);

// As above, after dropping a leading byte-order mark: what a text file holds.
std::string utf8_decode(std::string_view bytes);

}  // namespace vexo::platform
