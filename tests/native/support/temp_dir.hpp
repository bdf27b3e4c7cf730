#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace vexo::testing {

// A fresh folder under the build's test area, removed again at the end of the test.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("VEXO_TEST_TMP");
    auto root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path() / "vexo-tests";
    std::random_device rd;
    path_ = root / ("t" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME at a fresh folder for the life of the object, so no test touches a real
// user's configuration.
class TempConfigHome {
 public:
  TempConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~TempConfigHome() {
    if (old_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_;
};

}  // namespace vexo::testing
