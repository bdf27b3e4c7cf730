/*
 * Carries a printed frame's @page rule into GTK's page setup. A script injected into blob: child
 * frames replaces `print`: it posts the rule's size and margins as JSON to a reply-capable handler
 * and calls the real print only once that message is answered. `on_message` parses the request
 * into `pending_`. The view's print signal then applies it to the print operation and clears it,
 * so each request serves one print. In automated views the replaced print throws instead.
 */
#include "platform/webview_gtk/print_page_setup.hpp"

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "platform/shell/json_nesting.hpp"

namespace vexo::platform {
namespace {

// No sheet has a margin wider than this; a larger figure is a mistake, not a layout.
constexpr double kWidestMarginMm = 100;

// The error text the frame's replaced print throws when the view is under automation.
constexpr const char* kAutomatedPrintFailure = "a window under automation opens no print dialog";

// Runs in every frame before its own scripts; acts only in the frames the interface prints from
// (blob: documents inside the window's page). It reads the @page rule when print is called, so
// the document's styles are complete by then.
// The script keeps the layout of JavaScript.
// clang-format off
std::string print_frame_script(bool automated) {
  // Empty when not automated, so the replaced print goes straight on to posting its request.
  std::string refuse = automated ? std::string("throw new Error('") + kAutomatedPrintFailure + "');" : "";
  return R"js((() => {
  'use strict';
  if (window === window.top || location.protocol !== 'blob:') return;
  const channel = window.webkit?.messageHandlers?.)js" +
         std::string(PrintPageSetup::kHandlerName) + R"js(;
  const print = window.print;
  const MM_PER_UNIT = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, px: 25.4 / 96 };
  const millimetres = (text) => {
    if (text.trim() === '0') return 0;
    const match = /^(\d+(?:\.\d+)?)(mm|cm|in|pt|px)$/.exec(text.trim());
    return match ? Number(match[1]) * MM_PER_UNIT[match[2]] : null;
  };
  const pageRule = () => {
    for (const sheet of document.styleSheets)
      for (const rule of sheet.cssRules) if (rule instanceof CSSPageRule) return rule;
    return null;
  };
  window.print = function () {
    )js" + refuse + R"js(
    const rule = pageRule();
    const request = rule && {
      size: rule.style.getPropertyValue('size'),
      margins_mm: ['top', 'right', 'bottom', 'left'].map((side) => millimetres(rule.style.getPropertyValue('margin-' + side))),
    };
    // The view may take a print before a message posted ahead of it, so the print waits for
    // the answer to the page setup.
    const posted = channel ? channel.postMessage(JSON.stringify(request)) : undefined;
    Promise.resolve(posted).catch(() => {}).then(() => print.call(window));
  };
})();)js";
}
// clang-format on

void add_print_frame_script(WebKitUserContentManager* manager, bool automated) {
  // Injected at document start into every frame; the script itself returns at once outside blob:
  // child frames.
  WebKitUserScript* script =
      webkit_user_script_new(print_frame_script(automated).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// True when `word` occurs bounded by spaces or the ends of the text. For "a4 landscape", "a4"
// matches at 0; in "a40" the match is not followed by a space or the end. The search resumes at
// at+1 so later occurrences are still tried.
bool has_word(const std::string& text, const std::string& word) {
  std::size_t at = text.find(word);
  while (at != std::string::npos) {
    bool starts = at == 0 || text[at - 1] == ' ';
    bool ends = at + word.size() == text.size() || text[at + word.size()] == ' ';
    if (starts && ends) return true;
    at = text.find(word, at + 1);
  }
  return false;
}

// Orientation is always set, so a request without "landscape" prints in portrait. Paper size
// changes only for A4, and a margin changes only for sides the request gives.
void apply(const PageSetupRequest& request, WebKitPrintOperation* operation) {
  // The operation has no page setup of its own until one is given: start from GTK's default.
  GtkPageSetup* current = webkit_print_operation_get_page_setup(operation);
  // Working on a copy, or a fresh setup, leaves the operation's current setup object untouched
  // until it is replaced.
  GtkPageSetup* setup = current != nullptr ? gtk_page_setup_copy(current) : gtk_page_setup_new();
  if (request.a4) {
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
  }
  gtk_page_setup_set_orientation(setup,
                                 request.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  using SetMargin = void (*)(GtkPageSetup*, gdouble, GtkUnit);
  const SetMargin setters[4] = {gtk_page_setup_set_top_margin, gtk_page_setup_set_right_margin,
                                gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin};
  for (int side = 0; side < 4; ++side)
    if (request.margins_mm[side]) setters[side](setup, *request.margins_mm[side], GTK_UNIT_MM);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
}

}  // namespace

std::optional<PageSetupRequest> read_page_setup_request(const char* text) {
  // Null text or text that nests too deeply is refused before parsing. Parsing without exceptions
  // yields a discarded value, which the object check then rejects.
  if (text == nullptr || nests_too_deeply(text)) return std::nullopt;
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  PageSetupRequest request;
  // "size" is optional; a missing or non-string size leaves A4 and landscape false.
  if (auto size = parsed.find("size"); size != parsed.end() && size->is_string()) {
    std::string words = size->get<std::string>();
    for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.a4 = has_word(words, "a4");
    request.landscape = has_word(words, "landscape");
  }
  auto margins = parsed.find("margins_mm");
  // "margins_mm" is required and must hold exactly four entries. A null entry keeps GTK's margin
  // for that side, and any other non-number rejects the whole request.
  if (margins == parsed.end() || !margins->is_array() || margins->size() != 4) return std::nullopt;
  for (std::size_t side = 0; side < 4; ++side) {
    const nlohmann::json& margin = (*margins)[side];
    if (margin.is_null()) continue;
    if (!margin.is_number()) return std::nullopt;
    double mm = margin.get<double>();
    // Each margin must lie between 0 and 100 mm. For example, [10, null, 10, 250] is refused
    // because 250 is too wide.
    if (!std::isfinite(mm) || mm < 0 || mm > kWidestMarginMm) return std::nullopt;
    request.margins_mm[side] = mm;
  }
  return request;
}

PrintPageSetup::PrintPageSetup(WebKitUserContentManager* manager, WebKitWebView* view, bool automated) {
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr))
    throw std::runtime_error("the web view refused the print frames' message handler");
  // The signal detail must equal kHandlerName, or no message from the frames reaches `on_message`.
  g_signal_connect(manager, "script-message-with-reply-received::vexoPageSetup", G_CALLBACK(on_message), this);
  g_signal_connect(view, "print", G_CALLBACK(on_print), this);
  add_print_frame_script(manager, automated);
}

gboolean PrintPageSetup::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  std::optional<PageSetupRequest> request;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    request = read_page_setup_request(text);
    g_free(text);
  }
  // A missing or malformed request stores nullopt, so a request left by an earlier frame cannot
  // carry over to this print.
  static_cast<PrintPageSetup*>(self)->pending_ = request;
  JSCValue* nothing = jsc_value_new_undefined(jsc_value_get_context(message));
  // The reply is always undefined and never an error, so the frame's promise settles and its print
  // goes ahead either way.
  webkit_script_message_reply_return_value(reply, nothing);
  g_object_unref(nothing);
  return TRUE;
}

gboolean PrintPageSetup::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  auto& pending = static_cast<PrintPageSetup*>(self)->pending_;
  if (pending) apply(*pending, operation);
  pending.reset();
  // The print dialog opens as ever, with the document's page setup as its starting point.
  return FALSE;
}

}  // namespace vexo::platform
