#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace vexo::platform {

// When the view's web process ends on its own (a crash, or the system taking its memory), loads
// the interface again at the address it showed, and lets that one load know it comes after a
// restart: the page sees `globalThis.__VEXO_DISPLAY_RESTARTED__` set to true.
class DisplayRestart {
 public:
  static constexpr const char* kRestartedFlag = "__VEXO_DISPLAY_RESTARTED__";

  DisplayRestart(WebKitWebView* view, WebKitUserContentManager* manager, std::string start_uri);
  DisplayRestart(const DisplayRestart&) = delete;
  DisplayRestart& operator=(const DisplayRestart&) = delete;
  ~DisplayRestart();

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  WebKitUserContentManager* manager_;
  std::string start_uri_;
  WebKitUserScript* flag_script_;
  bool flag_added_ = false;
  gint64 last_restart_us_ = 0;
};

}  // namespace vexo::platform
