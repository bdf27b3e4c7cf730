/*
 * Keeps picked files on disk in a temporary folder that is made lazily and removed in the
 * destructor. Each file gets its own numbered subfolder, named by a counter, and its stored name
 * comes from safe_file_name.
 */
#include "platform/browser/upload_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/text/utf8_decode.hpp"

namespace vexo::platform {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

}  // namespace

UploadFolder::~UploadFolder() {
  // An empty root means nothing was ever stored, so there is nothing to remove.
  if (root_.empty()) return;
  std::error_code ec;
  // The error code is ignored, so the destructor never throws.
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path UploadFolder::store(std::string_view file_name, std::string_view bytes) {
  if (root_.empty()) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "vexo-picked-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer in place, so `pattern` then holds the folder it
    // created.
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot create a folder for picked files: " + os_error(errno));
    root_ = pattern;
  }
  // The counter starts at 1, so the subfolders are named 1, 2, 3 and so on.
  auto folder = root_ / std::to_string(++stored_);
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  if (ec) throw std::runtime_error(fmt::format("cannot store the picked file: {}", ec.message()));
  auto path = folder / safe_file_name(file_name);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close so that a failure to flush is caught as well.
  if (!out) throw std::runtime_error("cannot store the picked file: " + os_error(errno));
  return path;
}

std::string safe_file_name(std::string_view name) {
  auto slash = name.find_last_of("/\\");
  // Everything up to the last slash or backslash goes, so "C:\\x\\a.txt" becomes "a.txt".
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  out.resize(utf8_cut(out, kMaxNameBytes));
  auto first = out.find_first_not_of(' ');
  out = first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
  // Empty, "." and ".." become "picked-file" so that the path stays inside its subfolder.
  if (out.empty() || out == "." || out == "..") return "picked-file";
  return out;
}

}  // namespace vexo::platform
