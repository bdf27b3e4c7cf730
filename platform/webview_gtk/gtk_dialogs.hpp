#pragma once

#include <string>

#include <gtk/gtk.h>

#include "platform/shell/services.hpp"

namespace vexo::platform {

// The dialog bridge on the desktop: GTK file choosers and message boxes, modal to the window.
// Options are read on the calling thread (a bad one rejects the call); the dialog itself opens
// on the main thread and answers when the user closes it.
class GtkDialogs final : public DialogService {
 public:
  // Dialogs opened before the window exists have no parent.
  void attach(GtkWindow* parent, std::string default_title);

  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const Json& options, Reply reply) override;
  void ask(const Json& options, Reply reply) override;
  void confirm(const Json& options, Reply reply) override;

 private:
  GtkWindow* parent_ = nullptr;
  std::string default_title_;
};

}  // namespace vexo::platform
