// The "shell" bridge: opens web, mail and telephone links in the system's default handler.

#include <fmt/format.h>
#include <memory>

#include "platform/bridges/bridges.hpp"
#include "platform/bridges/shell/link_filter.hpp"
#include "platform/shell/command_args.hpp"
#include "platform/shell/services.hpp"

namespace vexo::platform {
namespace {

// A click on a link that opens a new window (target "_blank") to a web, mail or telephone address
// goes to the system's handler instead of a window of the web view; every other click is left
// alone.
constexpr std::string_view kClickHandler = R"js((() => {
  const external = /^(https?:\/\/|mailto:|tel:)/i;
  const onClick = (event) => {
    const start = event.target instanceof Element ? event.target : event.target?.parentElement;
    const link = start?.closest('a');
    if (!link || typeof link.href !== 'string' || link.href === '') return;
    if (!external.test(link.href) || link.target !== '_blank') return;
    event.preventDefault();
    window.__VEXO_INVOKE__('plugin:shell|open', { path: link.href }).catch((error) => {
      console.error('[shell] the link could not be opened:', error);
    });
  };
  const attach = () => document.body.addEventListener('click', onClick);
  if (document.body) attach();
  else document.addEventListener('DOMContentLoaded', attach, { once: true });
})();)js";

class LinkBridge final : public Bridge {
 public:
  std::string_view name() const override { return "shell"; }
  std::string page_script() const override { return std::string(kClickHandler); }
  void initialise(BridgeContext& context) override { links_ = &context.links; }

  bool call(std::string_view operation, Invocation& call) override {
    if (operation != "open") return false;
    std::string url = CommandArgs(operation, call.args).text("path");
    if (is_openable_link(url)) links_->open(url, std::move(call.reply));
    else call.reply.reject(fmt::format("Refused to open {}: only http, https, mailto and tel links are opened", url));
    return true;
  }

 private:
  LinkOpener* links_ = nullptr;
};

}  // namespace

std::unique_ptr<Bridge> make_link_bridge() { return std::make_unique<LinkBridge>(); }

}  // namespace vexo::platform
