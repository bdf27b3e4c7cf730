/*
 * Builds the one AppConfig the program runs with: its name, version and identifier, a resizable
 * main window bounded between 800×560 and 1440×960, the window icon, the SQL bridge's settings,
 * every permission grant and the bundled interface files.
 */
#include "src/lib/program_config.hpp"

#include <cstdint>

#include "src/lib/permission_set.hpp"

namespace vexo {

extern const std::uint8_t kWindowIconRgba[4096];

platform::AppConfig make_app_config() {
  platform::AppConfig config;
  config.product_name = "VEXO";
  config.version = "0.1.0";
  config.identifier = APPLICATION_IDENTIFIER;
  config.window = {
      .label = MAIN_WINDOW_LABEL,
      .start_page = "index.html",
      .title = "VEXO \u2014 Brackenfold",
      .width = 1000,
      .height = 680,
      .min_width = 800,
      .min_height = 560,
      .max_width = 1440,
      .max_height = 960,
      .resizable = true,
      .centred = false,
  };
  // 32 × 32 pixels at 4 bytes each is exactly the 4,096 bytes of kWindowIconRgba.
  config.icon = {32, 32, kWindowIconRgba};
  // The SQL bridge's preload list holds one entry, MEETING_DATABASE.
  config.bridge_settings = {{"sql", {{"preload", {MEETING_DATABASE}}}}};
  config.permissions = permission_set();
  config.assets = platform::kAssets;
  return config;
}

}  // namespace vexo
