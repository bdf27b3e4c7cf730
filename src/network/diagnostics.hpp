#pragma once

#include <string_view>

namespace vexo::network {

// One diagnostic line on standard error, written whole so that lines of concurrent tasks never
// interleave. `line` carries its own prefix ("[vexo-network] ", "[vexo-db] ").
void diagnostic(std::string_view line);

}  // namespace vexo::network
