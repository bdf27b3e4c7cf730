#pragma once

#include <string>

#include "platform/shell/reply.hpp"

namespace vexo::database_proxy {

using platform::Json;

// JSON text with no spaces and no line breaks, objects in the order they hold their keys.
// Strings keep every character as UTF-8 and escape only the quotation mark, the backslash and
// control characters (invalid UTF-8 is replaced by U+FFFD). A REAL is written with the shortest
// digits that read back as the same double and always shows a fraction or an exponent (2.0, not
// 2); a non-finite one, which JSON cannot hold, as null.
std::string write_compact_json(const Json& value);
void append_compact_json(std::string& out, const Json& value);

}  // namespace vexo::database_proxy
