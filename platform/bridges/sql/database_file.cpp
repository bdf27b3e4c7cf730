#include "platform/bridges/sql/database_file.hpp"

#include <fmt/format.h>
#include <string>
#include <system_error>

#include "platform/sqlite/sql_error.hpp"

namespace vexo::platform {
namespace {

// The prefix match is case-sensitive.
constexpr std::string_view kScheme = "sqlite:";

}  // namespace

std::filesystem::path database_file(std::string_view connection, const std::filesystem::path& config_dir) {
  if (!connection.starts_with(kScheme))
    throw SqlError(fmt::format("Unsupported database {}: only sqlite:<file> is supported", connection));
  std::filesystem::path name(std::string(connection.substr(kScheme.size())));
  if (name.empty()) throw SqlError(fmt::format("The database {} names no file", connection));

  // The page names a file in the configuration folder, never a path elsewhere on the machine.
  std::filesystem::path relative = name.lexically_normal();
  // Normalising first catches climbs hidden in the middle. "a/../../x.db" becomes "../x.db" and is
  // refused, while "a/../b.db" becomes "b.db" and is kept.
  bool escapes = name.has_root_path() || relative.empty() || *relative.begin() == "..";
  // A name such as "dir/" keeps no file name after normalising, so it is refused.
  if (escapes || relative == "." || !relative.has_filename())
    throw SqlError(fmt::format("The database {} must name a file inside the configuration folder", connection));

  std::filesystem::path file = config_dir / relative;
  std::error_code ec;
  // Existing folders are not an error. Only a real failure sets ec, and that failure is thrown
  // with its OS code.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    throw SqlError(fmt::format("cannot create the folder {}: {} (os error {})", file.parent_path().string(),
                               ec.message(), ec.value()));
  return file;
}

}  // namespace vexo::platform
