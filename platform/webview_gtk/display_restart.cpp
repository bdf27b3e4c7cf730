#include "platform/webview_gtk/display_restart.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/webview_gtk/app_origin.hpp"

namespace vexo::platform {
namespace {

// A page that brings its web process down again this soon after a restart would do so for ever:
// the next restart opens the start page instead.
constexpr gint64 kCrashLoopUs = 10 * G_USEC_PER_SEC;

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
}

}  // namespace

DisplayRestart::DisplayRestart(WebKitWebView* view, WebKitUserContentManager* manager, std::string start_uri)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))), start_uri_(std::move(start_uri)) {
  std::string source = std::string("globalThis.") + kRestartedFlag + " = true;";
  std::string pattern(kAppPagesPattern);
  const gchar* allow_list[] = {pattern.c_str(), nullptr};
  flag_script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

DisplayRestart::~DisplayRestart() {
  webkit_user_script_unref(flag_script_);
  g_object_unref(manager_);
}

void DisplayRestart::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<DisplayRestart*>(data);
  // The program itself ended it (the window is closing): nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;

  const gchar* shown = webkit_web_view_get_uri(view);
  gint64 now = g_get_monotonic_time();
  bool looping = self->last_restart_us_ != 0 && now - self->last_restart_us_ < kCrashLoopUs;
  std::string uri = shown != nullptr && is_own_uri(shown) && !looping ? shown : self->start_uri_;
  self->last_restart_us_ = now;
  std::fprintf(stderr, "[vexo] The display's web process %s; loading %s again\n", reason_text(reason), uri.c_str());

  if (!self->flag_added_) webkit_user_content_manager_add_script(self->manager_, self->flag_script_);
  self->flag_added_ = true;
  webkit_web_view_load_uri(view, uri.c_str());
}

// Only the load right after a restart is told of it; a later reload is the crew's own.
void DisplayRestart::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<DisplayRestart*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !self->flag_added_) return;
  webkit_user_content_manager_remove_script(self->manager_, self->flag_script_);
  self->flag_added_ = false;
}

}  // namespace vexo::platform
