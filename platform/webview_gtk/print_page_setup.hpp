#pragma once

#include <optional>

#include <webkit2/webkit2.h>

namespace vexo::platform {

// What a printed document's @page rule asks of the sheet: WebKitGTK prints on GTK's page setup
// and ignores the rule's margins, so the print dialog is opened with them instead.
struct PageSetupRequest {
  bool a4 = false;
  bool landscape = false;
  // Top, right, bottom, left in millimetres; a side the rule leaves open keeps GTK's margin.
  std::optional<double> margins_mm[4];
};

// Reads a print frame's message (the JSON text its script posts); nothing when it is malformed
// or names a margin no sheet could have.
std::optional<PageSetupRequest> read_page_setup_request(const char* text);

// Gives every printed frame of `view` the page setup its document asks for. In a view that
// automation controls WebKit opens no print dialog and says nothing, so there a frame's print
// fails with the reason instead.
class PrintPageSetup {
 public:
  static constexpr const char* kHandlerName = "vexoPageSetup";

  PrintPageSetup(WebKitUserContentManager* manager, WebKitWebView* view, bool automated);
  PrintPageSetup(const PrintPageSetup&) = delete;
  PrintPageSetup& operator=(const PrintPageSetup&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);

  // The request posted by the frame whose print comes next: a frame calls print only once its
  // request has been answered.
  std::optional<PageSetupRequest> pending_;
};

}  // namespace vexo::platform
