#pragma once

#include <string>

#include "platform/shell/app_config.hpp"
#include "platform/shell/call_router.hpp"
#include "platform/shell/services.hpp"

namespace vexo::platform {

// What the page runs on: the desktop window, or the loopback browser server. The core never
// sees GTK or sockets; it hands each front-end the router and the assembled page script.
class Frontend {
 public:
  virtual ~Frontend() = default;

  virtual DialogService& dialogs() = 0;
  virtual LinkOpener& links() = 0;
  // The part of the page script that carries a call to the router: it defines
  // window.__VEXO_INVOKE__(name, args) → Promise, presenting the key with every call.
  virtual std::string invoke_script(const std::string& key) const = 0;

  // Opens the window or starts listening. Throws std::exception with the description on failure.
  virtual void start(const AppConfig& config, const CallRouter& router, std::string page_script) = 0;
  // Runs the event loop on the calling (main) thread until the window closes.
  virtual void run() = 0;
};

}  // namespace vexo::platform
