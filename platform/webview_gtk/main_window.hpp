#pragma once

#include <gtk/gtk.h>

#include "platform/shell/app_config.hpp"

namespace vexo::platform {

// The top-level window as configured: title, inner size at start, its limits, the icon.
GtkWindow* make_main_window(const WindowConfig& window, const Icon& icon);

}  // namespace vexo::platform
