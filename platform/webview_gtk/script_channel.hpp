#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "platform/shell/call_router.hpp"

namespace vexo::platform {

// The page's calls arrive here as JSON texts {key, cmd, args} on a script message handler with
// reply; each goes to the router and its answer returns to the page's promise, always on the
// main thread.
class ScriptChannel {
 public:
  static constexpr const char* kHandlerName = "vexo";

  // `view` is the window's view: whether its page is one of ours decides what a call may do.
  ScriptChannel(WebKitUserContentManager* manager, WebKitWebView* view, const CallRouter& router,
                std::string window_label);
  ScriptChannel(const ScriptChannel&) = delete;
  ScriptChannel& operator=(const ScriptChannel&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitWebView* view_;
  const CallRouter& router_;
  std::string window_label_;
};

// The page-script part that carries calls to the channel: window.__VEXO_INVOKE__(cmd, args).
std::string channel_invoke_script(const std::string& key);

}  // namespace vexo::platform
