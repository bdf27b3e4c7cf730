/*
 * Formats an error code for the user, adding the numeric code only when its category is the
 * standard system or generic category or asio's system category.
 */
#include "src/network/os_error.hpp"

#include <fmt/format.h>

#include <asio/error.hpp>

namespace vexo::network {

std::string describe_error(const std::error_code& error) {
  const std::error_category& category = error.category();
  bool from_the_system = category == std::system_category() || category == std::generic_category() ||
                         category == asio::error::get_system_category();
  if (from_the_system) return fmt::format("{} (os error {})", error.message(), error.value());
  return error.message();
}

}  // namespace vexo::network
