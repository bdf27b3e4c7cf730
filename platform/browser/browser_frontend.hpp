#pragma once

#include <cstdint>
#include <memory>

#include "platform/shell/frontend.hpp"

namespace vexo::platform {

// The loopback HTTP front-end (`vexo --serve`). Port 0 picks a free port. Once listening it
// prints exactly one line to standard output: http://127.0.0.1:<port>/#key=<key, percent-encoded>
std::unique_ptr<Frontend> make_browser_frontend(std::uint16_t port);

}  // namespace vexo::platform
