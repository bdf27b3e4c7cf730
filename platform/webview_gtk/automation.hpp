#pragma once

#include <webkit2/webkit2.h>

#include "platform/shell/app_config.hpp"

namespace vexo::platform {

// A WebDriver session may drive the window only when its driver started the program: the driver
// sets WEBKIT_INSPECTOR_SERVER, and nothing else turns automation on.
bool automation_requested();

// Accepts automation sessions on `context`: each learns the program's name and version (the
// session's browserName must match the name), and its browsing context is `view`, which must have
// been created controlled by automation.
void accept_automation(WebKitWebContext* context, const AppConfig& config, WebKitWebView* view);

}  // namespace vexo::platform
