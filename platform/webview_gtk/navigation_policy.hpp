#pragma once

#include <webkit2/webkit2.h>

namespace vexo::platform {

// Keeps the view on the program's own pages: navigations and new windows to any other origin
// are refused.
void keep_to_own_pages(WebKitWebView* view);

}  // namespace vexo::platform
