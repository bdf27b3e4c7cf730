/*
 * Assembles the window shell. The constructor mints an invocation key and a runtime, and bridges
 * are registered one name at a time. build() hands each bridge a context over the configuration,
 * the runtime, the front-end's dialog and link services and the picked-file set, then joins the
 * bridges' page scripts to the front-end's invoke script. The router is created last, after every
 * bridge has been initialised.
 */
#include "platform/shell/shell.hpp"

#include <stdexcept>

#include "platform/shell/invocation_key.hpp"

namespace vexo::platform {

Shell::Shell(std::unique_ptr<Frontend> frontend)
    : key_(new_invocation_key()), runtime_(std::make_unique<Runtime>()), frontend_(std::move(frontend)) {}

Shell::~Shell() {
  // Tasks may still hold replies into the front-end: stop them before it goes.
  runtime_->stop();
}

void Shell::register_bridge(std::unique_ptr<Bridge> bridge) {
  // Names are compared against every bridge already held, so a second bridge with the same name
  // throws and the first stays registered.
  for (const auto& existing : bridges_)
    if (existing->name() == bridge->name()) throw std::logic_error("bridge registered twice");
  bridges_.push_back(std::move(bridge));
}

void Shell::build(AppConfig config) {
  // The context, router and front-end are given *config_, the stored copy, not the parameter that
  // ends when build returns.
  config_ = std::move(config);
  BridgeContext context{*config_, *runtime_, frontend_->dialogs(), frontend_->links(), picked_files_};
  for (auto& bridge : bridges_) bridge->initialise(context);

  std::string script = frontend_->invoke_script(key_);
  for (const auto& bridge : bridges_) {
    auto extra = bridge->page_script();
    // Each bridge's script follows a newline and a semicolon, so a script without a final
    // semicolon does not run into the next one.
    if (!extra.empty()) script += "\n;" + extra;
  }
  router_ = std::make_unique<CallRouter>(key_, config_->permissions, bridges_, states_, handler_, *runtime_);
  frontend_->start(*config_, *router_, std::move(script));
}

void Shell::run() { frontend_->run(); }

}  // namespace vexo::platform
