#pragma once

#include <string>
#include <system_error>

namespace vexo::network {

// The text of an operating-system or runtime error as the user reads it: the system's message
// followed by " (os error {code})" for an operating-system error, the bare message otherwise.
std::string describe_error(const std::error_code& error);

}  // namespace vexo::network
