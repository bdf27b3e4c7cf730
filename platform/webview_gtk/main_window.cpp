/*
 * Builds the top-level GtkWindow from a WindowConfig: role from the label, title, default size,
 * min/max size hints, resizability and centring. It then sets an RGBA icon when the icon's pixel
 * buffer matches its dimensions.
 */
#include "platform/webview_gtk/main_window.hpp"

namespace vexo::platform {
namespace {

void set_icon(GtkWindow* window, const Icon& icon) {
  // The icon must be non-empty, tightly packed, 8-bit RGBA. For example, 16×16 needs exactly 1024
  // bytes; any other size leaves the window without an icon.
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width * icon.height * 4))
    return;
  GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

}  // namespace

GtkWindow* make_main_window(const WindowConfig& config, const Icon& icon) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_role(window, config.label.c_str());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  limits.max_width = config.max_width;
  limits.max_height = config.max_height;
  // Both minimum and maximum hints are always applied, so the config's max values bound the window
  // even when it is resizable.
  gtk_window_set_geometry_hints(window, nullptr, &limits,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_position(window, config.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  set_icon(window, icon);
  return window;
}

}  // namespace vexo::platform
