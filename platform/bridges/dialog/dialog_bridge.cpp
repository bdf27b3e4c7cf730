// The "dialog" bridge: file dialogs and message boxes, as the front-end realises them. Files picked
// in the open dialog become readable by the "fs" bridge.

#include <filesystem>
#include <memory>

#include "platform/bridges/bridges.hpp"
#include "platform/shell/services.hpp"

namespace vexo::platform {
namespace {

void remember(PickedFiles& picked, const Json& path) {
  if (!path.is_string()) return;
  try {
    picked.add(std::filesystem::path(path.get<std::string>()));
  } catch (const std::exception&) {
    // A path that cannot be resolved cannot be read either; the dialog's answer still goes back.
  }
}

// Passes the open dialog's answer on after noting the picked path, or each of a list of paths.
Reply noting_picked_files(PickedFiles& picked, Reply reply) {
  auto inner = std::make_shared<Reply>(std::move(reply));
  return Reply([&picked, inner](Outcome outcome) {
    if (outcome.ok()) {
      const Json& answer = outcome.json();
      if (answer.is_array()) {
        for (const auto& path : answer) remember(picked, path);
      } else {
        remember(picked, answer);
      }
    }
    inner->send(std::move(outcome));
  });
}

// The page's alert and confirm become calls of this bridge, in both front-ends: alert shows its box
// and returns at once; confirm answers a promise that the page awaits.
constexpr std::string_view kAlertConfirmScript = R"js((() => {
  const text = (message) => (message === undefined ? '' : String(message));
  window.alert = function alert(message) {
    window.__VEXO_INVOKE__('plugin:dialog|message', { message: text(message) }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return window.__VEXO_INVOKE__('plugin:dialog|confirm', { message: text(message) });
  };
})();)js";

class DialogBridge final : public Bridge {
 public:
  std::string_view name() const override { return "dialog"; }
  std::string page_script() const override { return std::string(kAlertConfirmScript); }

  void initialise(BridgeContext& context) override {
    dialogs_ = &context.dialogs;
    picked_ = &context.picked_files;
  }

  bool call(std::string_view operation, Invocation& call) override {
    if (operation == "open") dialogs_->open(call.args, noting_picked_files(*picked_, std::move(call.reply)));
    else if (operation == "save") dialogs_->save(call.args, std::move(call.reply));
    else if (operation == "message") dialogs_->message(call.args, std::move(call.reply));
    else if (operation == "ask") dialogs_->ask(call.args, std::move(call.reply));
    else if (operation == "confirm") dialogs_->confirm(call.args, std::move(call.reply));
    else return false;
    return true;
  }

 private:
  DialogService* dialogs_ = nullptr;
  PickedFiles* picked_ = nullptr;
};

}  // namespace

std::unique_ptr<Bridge> make_dialog_bridge() { return std::make_unique<DialogBridge>(); }

}  // namespace vexo::platform
