/*
 * Hooks WebKit's decide-policy signal so that navigations and new-window requests go ahead only
 * for URIs that `is_permitted_navigation` accepts; all others are ignored.
 */
#include "platform/webview_gtk/navigation_policy.hpp"

#include "platform/webview_gtk/app_origin.hpp"

namespace vexo::platform {
namespace {

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Other decision types, such as responses, return FALSE and keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Returning FALSE lets WebKit proceed. A null URI falls through to the refusal below.
  if (uri != nullptr && is_permitted_navigation(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void keep_to_own_pages(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
}

}  // namespace vexo::platform
