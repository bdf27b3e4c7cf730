#include "src/lib/permission_set.hpp"

#include <initializer_list>

namespace vexo {
namespace {

struct BridgeGrants {
  const char* bridge;
  std::initializer_list<const char*> operations;
};

// The whole set the page is granted. It is wider than what the interface calls (the SQL bridge's
// load, execute, execute_batch and select, the dialog bridge's open, the file bridge's read_text_file): the
// groups it was drawn from are granted whole, and a grant for an operation that no bridge of this
// program answers opens nothing.
// clang-format off
const BridgeGrants kPermissionSet[] = {
    {"sql", {"load", "execute", "execute_batch", "select"}},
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
// clang-format on

}  // namespace

std::vector<platform::Grant> permission_set() {
  std::vector<platform::Grant> grants;
  for (const auto& group : kPermissionSet)
    for (const char* operation : group.operations) grants.push_back({MAIN_WINDOW_LABEL, group.bridge, operation});
  return grants;
}

}  // namespace vexo
