#pragma once

#include <string_view>

namespace vexo::network {

// One diagnostic line on standard error under its subsystem's prefix ("[vexo-network] ",
// "[vexo-db] "), written whole so that lines of concurrent tasks never interleave.
void network_log(std::string_view text);
void db_log(std::string_view text);

}  // namespace vexo::network
