/*
 * Reads VEXO_DEVTOOLS and, when it holds anything but an empty string or "0", turns on WebKit's
 * developer extras in the given settings.
 */
#include "platform/webview_gtk/developer_extras.hpp"

#include <cstdlib>
#include <string_view>

namespace vexo::platform {

bool developer_extras_wanted(const char* devtools_variable) {
  return devtools_variable != nullptr && *devtools_variable != '\0' && std::string_view(devtools_variable) != "0";
}

void apply_developer_extras(WebKitSettings* settings) {
  if (developer_extras_wanted(std::getenv("VEXO_DEVTOOLS")))
    webkit_settings_set_enable_developer_extras(settings, TRUE);
}

}  // namespace vexo::platform
