#pragma once

#include <string>
#include <string_view>

#include "platform/shell/app_config.hpp"
#include "platform/shell/invocation.hpp"

namespace vexo::platform {

class Runtime;
class DialogService;
class LinkOpener;
class PickedFiles;

// What a bridge may use while it initialises and afterwards. Everything outlives the bridge.
struct BridgeContext {
  const AppConfig& config;
  Runtime& runtime;
  DialogService& dialogs;
  LinkOpener& links;
  PickedFiles& picked_files;
};

// A platform bridge that the page addresses as "plugin:<name>|<operation>". Calls reach it only
// after the key and permission checks.
class Bridge {
 public:
  virtual ~Bridge() = default;
  virtual std::string_view name() const = 0;
  // Script put into every page the program serves, before the page's own code.
  virtual std::string page_script() const { return {}; }
  // Throws std::exception with the text of the failure; the shell then refuses to build.
  virtual void initialise(BridgeContext& context) { (void)context; }
  // Returns false when the bridge has no such operation (the call is left untouched).
  virtual bool call(std::string_view operation, Invocation& call) = 0;
};

}  // namespace vexo::platform
