#pragma once

#include <filesystem>
#include <optional>

#include <webkit2/webkit2.h>

namespace vexo::platform {

// What the machine offers the web view for drawing, as far as the choice of compositing needs.
struct GlEnvironment {
  bool webkit_switch_set = false;  // WEBKIT_FORCE_COMPOSITING_MODE or WEBKIT_DISABLE_COMPOSITING_MODE
  bool software_forced = false;    // LIBGL_ALWAYS_SOFTWARE
  bool render_node = false;        // a GPU render node that this process may open
};

// Under a software GL renderer, compositing costs the web process its GL driver (about 130 MiB)
// and a cold start its shader compilation, and every frame is slower than without it: such a
// view never composites. With a GPU WebKit keeps its own choice, and so does a user who set
// one of WebKit's own switches. No value means: leave WebKit's choice.
std::optional<WebKitHardwareAccelerationPolicy> compositing_policy(const GlEnvironment& gl);

// Reads the environment and the render nodes under `devices` (WebKit's own
// WEBKIT_WEB_RENDER_DEVICE_FILE, when set, names the one node that counts).
GlEnvironment probe_gl_environment(const std::filesystem::path& devices = "/dev/dri");

void apply_compositing_policy(WebKitWebView* view);

}  // namespace vexo::platform
