/*
 * Builds the application's platform configuration: product identity, the single main window with
 * its size bounds, the window icon, a preloaded database for the sql bridge, the asset table and
 * the permission list. The permission list is flattened from kPermissionSet into one entry per
 * window, bridge and operation, all for the window "main".
 */
#include "src/lib/app_config.hpp"

#include <cstdint>

namespace vexo {

// 32 by 32 pixels at four bytes each, matching the size given with config.icon below.
extern const std::uint8_t kWindowIconRgba[4096];

namespace {

// One bridge name with the operations granted on it.
struct BridgeGrants {
  const char* bridge;
  std::initializer_list<const char*> operations;
};

// The whole permission set, for the window "main" and the program's own pages only.
const BridgeGrants kPermissionSet[] = {
    {"sql", {"load", "execute", "select"}},
    {"dialog", {"open", "save", "message", "ask", "confirm"}},
    {"fs",
     {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next"}},
    {"shell", {"open"}},
    {"app", {"name", "version", "identifier", "bundle_type", "shell_version", "register_listener",
             "remove_listener"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
      "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
      "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
      "is_checked", "set_checked", "set_icon"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
              "is_absolute"}},
    {"resources", {"close"}},
    {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
              "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window",
     {"get_all_windows", "title", "theme", "scale_factor", "inner_position", "outer_position", "inner_size",
      "outer_size", "available_monitors", "current_monitor", "primary_monitor", "monitor_from_point",
      "cursor_position", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
      "is_always_on_top", "internal_toggle_maximize"}},
};

}  // namespace

platform::AppConfig make_app_config() {
  platform::AppConfig config;
  config.product_name = "VEXO";
  config.version = "0.1.0";
  config.identifier = kApplicationIdentifier;
  // The start size of 1000 by 680 lies within the minimum of 800 by 560 and the maximum of 1440 by
  // 960.
  config.window = {
      .label = "main",
      .start_page = "index.html",
      .title = "VEXO \u2014 Brackenfold",
      .width = 1000,
      .height = 680,
      .min_width = 800,
      .min_height = 560,
      .max_width = 1440,
      .max_height = 960,
      .resizable = true,
      .centred = false,
  };
  config.icon = {32, 32, kWindowIconRgba};
  // Gives the sql bridge a "preload" setting that names one database URL.
  config.bridge_settings = {{"sql", {{"preload", {"sqlite:vexo.db"}}}}};
  // E.g. the sql group yields three entries, ("main", "sql", "load"), ("main", "sql", "execute")
  // and ("main", "sql", "select"), in the order listed.
  for (const auto& group : kPermissionSet)
    for (const char* operation : group.operations) config.permissions.push_back({"main", group.bridge, operation});
  config.assets = platform::kAssets;
  return config;
}

}  // namespace vexo
