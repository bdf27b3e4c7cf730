#pragma once

#include <memory>

#include "platform/shell/frontend.hpp"

namespace vexo::platform {

// The GTK 3 + WebKitGTK window. GTK is initialised in start(); without a display start() throws.
std::unique_ptr<Frontend> make_desktop_frontend();

}  // namespace vexo::platform
