#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexo::platform {

// Where the files that the user picks in the page are stored for this run: a private temporary
// folder made on first use and removed with this object.
class UploadFolder {
 public:
  UploadFolder() = default;
  UploadFolder(const UploadFolder&) = delete;
  UploadFolder& operator=(const UploadFolder&) = delete;
  ~UploadFolder();

  // Stores the bytes under the picked file's own name (made safe) in a folder of their own, so
  // that files of the same name never meet. Throws std::runtime_error with the reason.
  std::filesystem::path store(std::string_view file_name, std::string_view bytes);

 private:
  std::filesystem::path root_;
  unsigned stored_ = 0;
};

// The last component of a name as a browser reports it, without control characters; a name that
// says nothing becomes "picked-file".
std::string safe_file_name(std::string_view name);

}  // namespace vexo::platform
