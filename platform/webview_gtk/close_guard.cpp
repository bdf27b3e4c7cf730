/*
 * Holds a window's close until the page has said whether work is still running. A close request
 * starts two things: an asynchronous script that reads the page's list of pending work, and a
 * timer that gives up after kAnswerWithinMs. Whichever finishes first clears asking_. It then
 * either destroys the window or shows a Stay / Close-anyway dialog. asking_ and question_ mark a
 * question in flight, so further close requests wait for it. Termination signals skip the
 * question, and closing_ lets close() act only once.
 */
#include "platform/webview_gtk/close_guard.hpp"

#include <csignal>
#include <cstdio>
#include <string>

#include <glib-unix.h>

namespace vexo::platform {
namespace {

// A page too busy to say what it is doing within this time is asked about as if it had said so.
constexpr guint kAnswerWithinMs = 2000;

// Shown as the dialog's detail text when the timer fires before the page answers.
constexpr const char* kNoAnswer = "The window is busy and did not say what is still running.";

// Yields the page's list joined by newlines, e.g. ["Saving report", "Printing"] becomes "Saving
// report\nPrinting". It yields an empty string when no such function is defined, which lets the
// window close.
std::string pending_work_script() {
  return std::string("(() => { const f = globalThis.") + CloseGuard::kPendingWork +
         "; return typeof f === 'function' ? f().join('\\n') : ''; })()";
}

}  // namespace

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  int signals[] = {SIGTERM, SIGINT, SIGHUP};
  // Each of the three source ids lands in the matching slot of signal_sources_, so the destructor
  // can remove them.
  for (std::size_t i = 0; i < std::size(signals); ++i)
    signal_sources_[i] = g_unix_signal_add(signals[i], on_signal, this);
}

CloseGuard::~CloseGuard() {
  for (guint source : signal_sources_)
    if (source != 0) g_source_remove(source);
  if (no_answer_timer_ != 0) g_source_remove(no_answer_timer_);
  // Cancelling makes the pending evaluation finish with G_IO_ERROR_CANCELLED, and on_pending_work
  // returns before it reads data, so the callback never touches this destroyed guard.
  if (asking_ != nullptr) {
    g_cancellable_cancel(asking_);
    g_object_unref(asking_);
  }
}

gboolean CloseGuard::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (self->closing_) return FALSE;
  // A question already in flight or on screen absorbs repeated close clicks; TRUE keeps the window
  // open meanwhile.
  if (self->asking_ != nullptr || self->question_ != nullptr) return TRUE;
  self->asking_ = g_cancellable_new();
  self->no_answer_timer_ = g_timeout_add(kAnswerWithinMs, on_no_answer, self);
  std::string script = pending_work_script();
  webkit_web_view_evaluate_javascript(self->view_, script.c_str(), -1, nullptr, nullptr, self->asking_, on_pending_work,
                                      self);
  return TRUE;
}

void CloseGuard::on_pending_work(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Checked before data is cast, since on a cancelled call the guard may no longer exist.
  if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // Cancelled: the guard is gone, or the page was too slow and has been asked about already.
    g_error_free(error);
    return;
  }
  auto* self = static_cast<CloseGuard*>(data);
  g_source_remove(self->no_answer_timer_);
  self->no_answer_timer_ = 0;
  g_clear_object(&self->asking_);

  // A page that cannot answer (its web process is gone) has nothing running that could be lost.
  std::string pending;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    pending = text;
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  // Any other evaluation error also leaves pending empty, so the window closes.
  if (pending.empty()) self->close();
  else self->ask(pending.c_str());
}

gboolean CloseGuard::on_no_answer(gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  self->no_answer_timer_ = 0;
  // Cancelling the evaluation means a late answer is dropped by on_pending_work instead of asking
  // a second time.
  g_cancellable_cancel(self->asking_);
  g_clear_object(&self->asking_);
  self->ask(kNoAnswer);
  return G_SOURCE_REMOVE;
}

gboolean CloseGuard::on_signal(gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  std::fputs("[vexo] Asked to end: closing the window\n", stderr);
  self->close();
  // The source stays installed; a repeated signal reaches close(), which returns at once because
  // closing_ is set.
  return G_SOURCE_CONTINUE;
}

void CloseGuard::ask(const char* pending) {
  question_ =
      gtk_message_dialog_new(window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "Close with work not finished?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question_), "%s", pending);
  gtk_window_set_title(GTK_WINDOW(question_), gtk_window_get_title(window_));
  gtk_dialog_add_buttons(GTK_DIALOG(question_), "_Stay", GTK_RESPONSE_CANCEL, "_Close anyway", GTK_RESPONSE_ACCEPT,
                         nullptr);
  g_signal_connect(question_, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* self = static_cast<CloseGuard*>(data);
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     self->question_ = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) self->close();
                   }),
                   this);
  gtk_widget_show(question_);
  // A scanner's Enter arriving now must not answer for the crew: no button is the default.
  gtk_window_set_default(GTK_WINDOW(question_), nullptr);
  gtk_window_set_focus(GTK_WINDOW(question_), nullptr);
}

void CloseGuard::close() {
  if (closing_) return;
  closing_ = true;
  if (question_ != nullptr) gtk_widget_destroy(question_);
  question_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace vexo::platform
