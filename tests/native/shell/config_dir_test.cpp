/*
 * Checks how the application's configuration folder is found and made. It lies under
 * XDG_CONFIG_HOME when that is set, non-empty and not relative, and otherwise under .config in
 * HOME. It is created on first use, and a failure is reported with the path and the OS error text.
 * ScopedEnv and TempConfigHome swap environment variables for one test and put them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/shell/config_dir.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The previous value is saved before the change so the destructor can restore it, or unset the
  // variable if there was none.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

constexpr const char* kId = "org.brackenfold.vexo-test";

TEST(ConfigDir, LiesInXdgConfigHomeAndIsCreated) {
  TempConfigHome home;
  auto dir = platform::application_config_dir(kId);
  EXPECT_EQ(dir, home.path() / kId);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // A second call, when the folder already exists, returns the same path rather than failing.
  EXPECT_EQ(platform::application_config_dir(kId), dir);
}

TEST(ConfigDir, FallsBackToDotConfigInHomeWhenXdgConfigHomeIsUnusable) {
  TempDir home;
  ScopedEnv home_env("HOME", home.path().string());
  for (std::optional<std::string> xdg :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/config")}) {
    ScopedEnv xdg_env("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(platform::application_config_dir(kId), home.path() / ".config" / kId) << xdg.value_or("(unset)");
  }
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".config" / kId));
  // The relative value must not have been turned into a folder under the working directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "relative"));
}

TEST(ConfigDir, AFolderThatCannotBeMadeIsReported) {
  TempConfigHome home;
  // A plain file in the folder's place makes creation fail.
  std::ofstream(home.path() / kId) << "not a folder";
  try {
    platform::application_config_dir(kId);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create the configuration folder " + (home.path() / kId).string() +
                                         ": Not a directory (os error 20)");
  }
}

}  // namespace
}  // namespace vexo::testing
