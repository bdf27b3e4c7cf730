/*
 * Resolves the configuration folder: an absolute XDG_CONFIG_HOME wins; otherwise .config is
 * appended to HOME or, failing that, to the current user's home from the password database.
 * application_config_dir also creates the folder.
 */
#include "platform/shell/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vexo::platform {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // A service started without HOME still has a password-database entry.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no bound, and a 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Succeeds only when an entry is found and its home directory is non-empty; any other outcome
  // falls through to the error.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  throw std::runtime_error("cannot find the configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
}

std::filesystem::path config_home() {
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    std::filesystem::path path(xdg);
    if (path.is_absolute()) return path;
  }
  return home_dir() / ".config";
}

}  // namespace

std::filesystem::path application_config_path(std::string_view identifier) {
  return config_home() / std::string(identifier);
}

std::filesystem::path application_config_dir(std::string_view identifier) {
  std::filesystem::path dir = application_config_path(identifier);
  std::error_code ec;
  // create_directories leaves an existing folder alone; the error-code form keeps the OS error
  // number for the message.
  std::filesystem::create_directories(dir, ec);
  if (ec)
    throw std::runtime_error(fmt::format("cannot create the configuration folder {}: {} (os error {})", dir.string(),
                                         ec.message(), ec.value()));
  return dir;
}

}  // namespace vexo::platform
