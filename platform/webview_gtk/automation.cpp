/*
 * Lets a WebDriver session drive the window. accept_automation allocates one Automation record
 * holding the program's name, parsed version and view. It then switches automation on and connects
 * on_session. For each new session, on_session sets that name and version and answers
 * create-web-view with the same view. The record is deleted by the signal connection's destroy
 * notify.
 */
#include "platform/webview_gtk/automation.hpp"

#include <cstdlib>
#include <sstream>
#include <string>

namespace vexo::platform {
namespace {

struct Automation {
  std::string name;
  guint64 major = 0, minor = 0, micro = 0;
  WebKitWebView* view;
};

WebKitWebView* browsing_context(WebKitAutomationSession*, gpointer data) {
  return static_cast<Automation*>(data)->view;
}

void on_session(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* automation = static_cast<Automation*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, automation->name.c_str());
  webkit_application_info_set_version(info, automation->major, automation->minor, automation->micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Every session's browsing context is this one view; no further view is created.
  g_signal_connect(session, "create-web-view", G_CALLBACK(browsing_context), automation);
}

}  // namespace

bool automation_requested() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return server != nullptr && *server != '\0';
}

void accept_automation(WebKitWebContext* context, const AppConfig& config, WebKitWebView* view) {
  auto* automation = new Automation{config.product_name, 0, 0, 0, view};
  char dot = 0;
  // Reads "major.minor.micro", skipping one character between the numbers, so "1.4.2" gives 1, 4,
  // 2. Extraction stops at the first failure, so "1.4" leaves micro at 0.
  std::istringstream(config.version) >> automation->major >> dot >> automation->minor >> dot >> automation->micro;
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The closure's destroy notify frees the record, so the record lives exactly as long as this
  // connection.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_session), automation,
      [](gpointer data, GClosure*) { delete static_cast<Automation*>(data); }, GConnectFlags{});
}

}  // namespace vexo::platform
