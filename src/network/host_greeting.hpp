#pragma once

#include <string>

namespace vexo::network {

// The host's first line to every client, with its line feed.
const std::string& host_welcome_line();

}  // namespace vexo::network
