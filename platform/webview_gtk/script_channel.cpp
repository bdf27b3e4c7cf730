#include "platform/webview_gtk/script_channel.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/shell/json_nesting.hpp"
#include "platform/webview_gtk/app_origin.hpp"
#include "platform/webview_gtk/main_thread.hpp"

namespace vexo::platform {
namespace {

constexpr const char* kMalformedCall = "The call could not be read: expected {key, cmd, args} as JSON text";

// What goes back to the page: the answer's JSON text, or the error's text.
struct AnswerText {
  bool ok;
  std::string text;
};

AnswerText answer_text(const Outcome& outcome) {
  return outcome.ok() ? AnswerText{true, json_text(outcome.json())} : AnswerText{false, outcome.message()};
}

// The kept reply and the context its answer is built in, released once answered.
class PendingAnswer {
 public:
  PendingAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void answer(const AnswerText& answer) {
    if (!answer.ok) {
      webkit_script_message_reply_return_error_message(reply_, answer.text.c_str());
      return;
    }
    // Handed over as text and parsed by the page: cheaper than building the value here.
    JSCValue* value = jsc_value_new_string(context_, answer.text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

struct Call {
  std::string key;
  std::string cmd;
  Json args;
};

// Nothing when the call was read; else why not.
std::optional<std::string> read_call(JSCValue* message, Call& call) {
  if (!jsc_value_is_string(message)) return kMalformedCall;
  char* text = jsc_value_to_string(message);
  bool too_deep = nests_too_deeply(text);
  Json parsed = too_deep ? Json() : Json::parse(text, nullptr, false);
  g_free(text);
  if (too_deep) return "The call could not be read: " + too_deep_text();
  if (!parsed.is_object()) return kMalformedCall;
  auto key = parsed.find("key");
  auto cmd = parsed.find("cmd");
  if (key == parsed.end() || !key->is_string() || cmd == parsed.end() || !cmd->is_string()) return kMalformedCall;
  call.key = key->get<std::string>();
  call.cmd = cmd->get<std::string>();
  auto args = parsed.find("args");
  call.args = args == parsed.end() ? Json::object() : std::move(*args);
  return std::nullopt;
}

}  // namespace

ScriptChannel::ScriptChannel(WebKitUserContentManager* manager, WebKitWebView* view, const CallRouter& router,
                             std::string window_label)
    : view_(view), router_(router), window_label_(std::move(window_label)) {
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr))
    throw std::runtime_error("the web view refused the script message handler");
  g_signal_connect(manager, "script-message-with-reply-received::vexo", G_CALLBACK(on_message), this);
}

gboolean ScriptChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<ScriptChannel*>(self)->receive(message, reply);
  return TRUE;
}

void ScriptChannel::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  Call call;
  if (auto fault = read_call(message, call)) {
    webkit_script_message_reply_return_error_message(reply, fault->c_str());
    return;
  }
  // The message carries no frame or origin; the key and the page the view shows stand for it.
  const char* uri = webkit_web_view_get_uri(view_);
  CallOrigin origin{window_label_, uri != nullptr && is_own_uri(uri)};

  auto pending = std::make_shared<PendingAnswer>(reply, jsc_value_get_context(message));
  Reply to_page([pending](Outcome outcome) mutable {
    // The text is made where the answer was: a long list is megabytes of it, which would hold up
    // the window's main thread. The reply is moved on, so that it is released on the main thread
    // only.
    on_main_thread([held = std::move(pending), answer = answer_text(outcome)] { held->answer(answer); });
  });
  router_.route(call.key, std::move(call.cmd), std::move(call.args), origin, std::move(to_page));
}

// The script keeps the layout of JavaScript.
// clang-format off
std::string channel_invoke_script(const std::string& key) {
  // JSON text is a valid JavaScript string literal.
  std::string literal = Json(key).dump();
  return R"js((() => {
  'use strict';
  const channel = window.webkit?.messageHandlers?.vexo;
  if (!channel) return;
  const key = )js" + literal + R"js(;
  const invoke = (cmd, args = {}) => {
    let message;
    try {
      message = JSON.stringify({ key, cmd, args });
    } catch (error) {
      return Promise.reject(error);
    }
    return channel.postMessage(message).then(JSON.parse);
  };
  Object.defineProperty(window, '__VEXO_INVOKE__', { value: invoke });
})();)js";
}
// clang-format on

}  // namespace vexo::platform
