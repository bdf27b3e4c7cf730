#pragma once

#include "platform/browser/dialog_desk.hpp"
#include "platform/shell/services.hpp"

namespace vexo::platform {

// The dialog bridge as the browser realises it: every dialog goes to the desk, where the page
// that made the call picks it up and performs it.
class PageDialogs final : public DialogService {
 public:
  explicit PageDialogs(DialogDesk& desk) : desk_(desk) {}

  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const Json& options, Reply reply) override;
  void ask(const Json& options, Reply reply) override;
  void confirm(const Json& options, Reply reply) override;

 private:
  DialogDesk& desk_;
};

// Links the server accepted are opened by the page itself, in a new tab.
class PageLinks final : public LinkOpener {
 public:
  void open(const std::string& url, Reply reply) override;
};

}  // namespace vexo::platform
