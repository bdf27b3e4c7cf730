#pragma once

#include <span>

#include <webkit2/webkit2.h>

#include "platform/assets/asset_table.hpp"

namespace vexo::platform {

// Serves the interface's compiled-in files on the program's own origin ("vexo://app/…").
// History-style paths fall back to index.html; anything else unknown answers 404. The table
// must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const std::span<const Asset>& assets);

}  // namespace vexo::platform
