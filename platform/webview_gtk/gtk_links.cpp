/*
 * Opens a URL with the desktop's default handler on the GTK main thread. The reply resolves with
 * null, or is rejected with GTK's error message.
 */
#include "platform/webview_gtk/gtk_links.hpp"

#include <memory>

#include "platform/webview_gtk/main_thread.hpp"

namespace vexo::platform {

void GtkLinks::open(const std::string& url, Reply reply) {
  on_main_thread([this, url, held = std::make_shared<Reply>(std::move(reply))] {
    GError* error = nullptr;
    if (gtk_show_uri_on_window(parent_, url.c_str(), GDK_CURRENT_TIME, &error)) {
      held->resolve(nullptr);
      return;
    }
    // GTK fills `error` only on failure, so it is read and freed on this path alone.
    held->reject("Could not open " + url + ": " + error->message);
    g_error_free(error);
  });
}

}  // namespace vexo::platform
