/*
 * Factories for the built-in bridges; each returns a new bridge that the caller owns through the
 * unique pointer.
 */
#pragma once

#include <memory>

#include "platform/shell/bridge.hpp"

namespace vexo::platform {

std::unique_ptr<Bridge> make_sql_bridge();     // "sql"
std::unique_ptr<Bridge> make_link_bridge();    // "shell"
std::unique_ptr<Bridge> make_dialog_bridge();  // "dialog"
std::unique_ptr<Bridge> make_fs_bridge();      // "fs"

}  // namespace vexo::platform
