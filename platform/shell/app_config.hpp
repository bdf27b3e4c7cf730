#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/asset_table.hpp"
#include "platform/shell/reply.hpp"

namespace vexo::platform {

struct WindowConfig {
  std::string label;
  std::string start_page;
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  int max_width = 0, max_height = 0;
  bool resizable = true;
  bool centred = false;
};

// One granted bridge operation, for one window, for pages the program serves itself.
struct Grant {
  std::string window;
  std::string bridge;
  std::string operation;
};

struct Icon {
  int width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

// Everything the program is built with; assembled once at start-up and read-only afterwards.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  Icon icon;
  Json bridge_settings = Json::object();  // keyed by bridge name, e.g. {"sql": {"preload": [...]}}
  std::vector<Grant> permissions;
  std::span<const Asset> assets;
};

}  // namespace vexo::platform
