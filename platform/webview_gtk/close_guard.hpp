#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vexo::platform {

// Asks before the window closes while the page has work that is not finished: the page lists it
// from `globalThis.__VEXO_PENDING_WORK__()` (texts, one per piece of work), and the crew chooses
// to stay or to close anyway. SIGTERM, SIGINT and SIGHUP close the window as its close button
// would, without asking, so the program ends as a clean close does.
class CloseGuard {
 public:
  static constexpr const char* kPendingWork = "__VEXO_PENDING_WORK__";

  CloseGuard(GtkWindow* window, WebKitWebView* view);
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;
  ~CloseGuard();

 private:
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_pending_work(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_no_answer(gpointer self);
  static gboolean on_signal(gpointer self);

  void ask(const char* pending);
  void close();

  GtkWindow* window_;
  WebKitWebView* view_;
  GCancellable* asking_ = nullptr;
  guint no_answer_timer_ = 0;
  GtkWidget* question_ = nullptr;
  bool closing_ = false;
  guint signal_sources_[3] = {};
};

}  // namespace vexo::platform
