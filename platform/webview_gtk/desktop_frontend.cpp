/*
 * Builds the program's one window. start() initialises GTK, registers the asset scheme and
 * download handling on the default web context, creates the web view with the page script and the
 * helpers that watch it, and loads the start page. run() then drives GTK's main loop until the
 * window is destroyed.
 */
#include "platform/webview_gtk/desktop_frontend.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/webview_gtk/app_origin.hpp"
#include "platform/webview_gtk/asset_scheme.hpp"
#include "platform/webview_gtk/automation.hpp"
#include "platform/webview_gtk/close_guard.hpp"
#include "platform/webview_gtk/compositing_policy.hpp"
#include "platform/webview_gtk/developer_extras.hpp"
#include "platform/webview_gtk/display_restart.hpp"
#include "platform/webview_gtk/downloads.hpp"
#include "platform/webview_gtk/gtk_dialogs.hpp"
#include "platform/webview_gtk/gtk_links.hpp"
#include "platform/webview_gtk/main_window.hpp"
#include "platform/webview_gtk/navigation_policy.hpp"
#include "platform/webview_gtk/print_page_setup.hpp"
#include "platform/webview_gtk/script_channel.hpp"

namespace vexo::platform {
namespace {

std::string display_failure() {
  const char* name = gdk_get_display_arg_name();
  if (name != nullptr && *name != '\0') return std::string("cannot open display ") + name;
  return "cannot open display: no display is set (DISPLAY or WAYLAND_DISPLAY)";
}

// The page script goes only into the program's own pages, never into a blob:, srcdoc or foreign
// frame, and before any of the page's own code.
void add_page_script(WebKitUserContentManager* manager, const std::string& source) {
  std::string pattern(kAppPagesPattern);
  // WebKit reads the allow list up to its null entry.
  const gchar* allow_list[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference to the script once it is added.
  webkit_user_script_unref(script);
}

class DesktopFrontend final : public Frontend {
 public:
  DialogService& dialogs() override { return dialogs_; }
  LinkOpener& links() override { return links_; }
  std::string invoke_script(const std::string& key) const override { return channel_invoke_script(key); }

  void start(const AppConfig& config, const CallRouter& router, std::string page_script) override {
    // Nothing below can run without GTK, so the failure is thrown naming the display that could
    // not be opened.
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("failed to initialise GTK: " + display_failure());

    WebKitWebContext* context = webkit_web_context_get_default();
    assets_ = config.assets;
    register_asset_scheme(context, assets_);
    save_downloads_in_download_folder(context);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    add_page_script(manager, page_script);
    bool automated = automation_requested();
    // The content manager and the automation flag are construct-time properties, so they are given
    // here rather than set later.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              manager, "is-controlled-by-automation", automated, nullptr));
    apply_compositing_policy(view);
    apply_developer_extras(webkit_web_view_get_settings(view));
    channel_ = std::make_unique<ScriptChannel>(manager, view, router, config.window.label);
    print_page_setup_ = std::make_unique<PrintPageSetup>(manager, view, automated);
    display_restart_ = std::make_unique<DisplayRestart>(view, manager, app_uri(config.window.start_page));
    // The view holds the manager through its user-content-manager property, so the local reference
    // is dropped once the helpers have it.
    g_object_unref(manager);
    keep_to_own_pages(view);
    if (automated) accept_automation(context, config, view);

    GtkWindow* window = make_main_window(config.window, config.icon);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Destroying the window, from CloseGuard or a page's close, ends gtk_main and so run().
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    close_guard_ = std::make_unique<CloseGuard>(window, view);
    // A page or an automation session that closes the view closes the program's one window.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    dialogs_.attach(window, config.product_name);
    links_.attach(window);

    // The first load comes after the scripts, channel and guard are attached, so the start page
    // already finds them in place.
    webkit_web_view_load_uri(view, app_uri(config.window.start_page).c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  void run() override { gtk_main(); }

 private:
  GtkDialogs dialogs_;
  GtkLinks links_;
  // A non-owning view of config.assets: the configuration's asset storage must outlive the
  // frontend.
  std::span<const Asset> assets_;
  std::unique_ptr<ScriptChannel> channel_;
  std::unique_ptr<PrintPageSetup> print_page_setup_;
  std::unique_ptr<DisplayRestart> display_restart_;
  // Declared last, so it is destroyed first, removing its signal sources and timer before the
  // other helpers go.
  std::unique_ptr<CloseGuard> close_guard_;
};

}  // namespace

std::unique_ptr<Frontend> make_desktop_frontend() { return std::make_unique<DesktopFrontend>(); }

}  // namespace vexo::platform
