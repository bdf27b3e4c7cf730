#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexo::platform {

// How deeply JSON that arrives from outside (the page's calls, a peer's lines) may nest arrays and
// objects. Far beyond any real call or record, and shallow enough that nothing which walks a value
// recursively can exhaust a thread's stack.
inline constexpr std::size_t JSON_NESTING_LIMIT = 128;

// True when `text` opens more than JSON_NESTING_LIMIT arrays and objects inside one another
// (brackets within strings do not count). Says nothing else about whether the text is JSON.
bool nests_too_deeply(std::string_view text);

// Why such a text is refused, for the refusal's message.
std::string too_deep_text();

}  // namespace vexo::platform
