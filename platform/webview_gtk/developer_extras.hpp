#pragma once

#include <webkit2/webkit2.h>

namespace vexo::platform {

// VEXO_DEVTOOLS set to anything but "" or "0" turns on WebKit's developer extras: the context
// menu's "Inspect Element" opens the web inspector on the window. Unlike WEBKIT_INSPECTOR_SERVER
// it leaves the view out of automation mode, so the program behaves as it does for a user.
bool developer_extras_wanted(const char* devtools_variable);

void apply_developer_extras(WebKitSettings* settings);

}  // namespace vexo::platform
