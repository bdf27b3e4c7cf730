/*
 * Decides whether the web view may use GL compositing. probe_gl_environment reads WebKit's
 * switches, LIBGL_ALWAYS_SOFTWARE and the render nodes into a GlEnvironment. compositing_policy
 * turns that into a policy or none, and apply_compositing_policy writes a chosen policy into the
 * view's settings.
 */
#include "platform/webview_gtk/compositing_policy.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vexo::platform {
namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  // An unset or empty variable, or "0", counts as not set; "1" or "yes" counts as set.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

bool can_open(const std::filesystem::path& node) {
  int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool has_render_node(const std::filesystem::path& devices) {
  if (const char* chosen = std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"); chosen != nullptr && *chosen != '\0')
    return can_open(chosen);
  std::error_code error;
  // An unreadable devices folder sets error and yields no entries, so the machine counts as having
  // no render node.
  for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
    if (entry.path().filename().string().starts_with("renderD") && can_open(entry.path())) return true;
  }
  return false;
}

}  // namespace

std::optional<WebKitHardwareAccelerationPolicy> compositing_policy(const GlEnvironment& gl) {
  if (gl.webkit_switch_set) return std::nullopt;
  // E.g. no WebKit switch and no software flag, but no openable renderD node, still gives NEVER.
  if (gl.software_forced || !gl.render_node) return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  return std::nullopt;
}

GlEnvironment probe_gl_environment(const std::filesystem::path& devices) {
  return {set("WEBKIT_FORCE_COMPOSITING_MODE") || set("WEBKIT_DISABLE_COMPOSITING_MODE"), set("LIBGL_ALWAYS_SOFTWARE"),
          has_render_node(devices)};
}

void apply_compositing_policy(WebKitWebView* view) {
  auto policy = compositing_policy(probe_gl_environment());
  if (!policy) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), *policy);
}

}  // namespace vexo::platform
