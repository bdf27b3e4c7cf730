#pragma once

#include <gtk/gtk.h>

#include "platform/shell/services.hpp"

namespace vexo::platform {

// Hands a link to the desktop's default handler for its scheme.
class GtkLinks final : public LinkOpener {
 public:
  void attach(GtkWindow* parent) { parent_ = parent; }
  void open(const std::string& url, Reply reply) override;

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace vexo::platform
