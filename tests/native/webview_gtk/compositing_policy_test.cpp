/*
 * Tests how a probed GL environment becomes a WebKit hardware acceleration policy, and how that
 * environment is probed. compositing_policy should return the "never" policy only when no WebKit
 * switch is set and either software GL is forced or there is no render node. Otherwise it returns
 * nothing and leaves WebKit's own choice. probe_gl_environment reads the environment switches and
 * looks for an openable render node under a given device directory. The fixture clears every
 * variable the probe reads before and after each test, and it builds device nodes as files in a
 * temporary directory.
 */
#include "platform/webview_gtk/compositing_policy.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/native/support/temp_dir.hpp"

namespace vexo::platform {
namespace {

// These are the environment variables the probe reads. Clearing them all means each test starts
// with every one of them unset.
constexpr const char* kSwitches[] = {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_DISABLE_COMPOSITING_MODE",
                                     "LIBGL_ALWAYS_SOFTWARE", "WEBKIT_WEB_RENDER_DEVICE_FILE"};

class CompositingPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSwitches) unsetenv(name);
  }
  // Reusing SetUp here stops variables set by one test from leaking into later tests that run in
  // the same process.
  void TearDown() override { SetUp(); }

  // Creates a one-byte file with the given name in the temporary directory and returns its path,
  // so the probe finds a file it can open under that name.
  std::filesystem::path add_node(const char* name) {
    auto node = devices_.path() / name;
    std::ofstream(node).put('\0');
    return node;
  }

  testing::TempDir devices_;
};

TEST_F(CompositingPolicy, NeverCompositesWithoutAGpuAndOtherwiseLeavesWebKitsChoice) {
  // never is true when the policy must be present and equal to NEVER, and false when it must be
  // empty.
  struct Case {
    GlEnvironment gl;
    bool never;
  } cases[] = {
      {{.webkit_switch_set = false, .software_forced = false, .render_node = false}, true},
      {{.webkit_switch_set = false, .software_forced = true, .render_node = true}, true},
      {{.webkit_switch_set = false, .software_forced = false, .render_node = true}, false},
      // WebKit's own switch is the user's word, GPU or not.
      {{.webkit_switch_set = true, .software_forced = false, .render_node = false}, false},
      {{.webkit_switch_set = true, .software_forced = true, .render_node = false}, false},
  };
  for (const auto& c : cases) {
    auto policy = compositing_policy(c.gl);
    // The three flags print as digits, so a failing row shows up as, for example, "001" when only
    // a render node is present.
    EXPECT_EQ(policy.has_value(), c.never) << c.gl.webkit_switch_set << c.gl.software_forced << c.gl.render_node;
    if (policy) {
      EXPECT_EQ(*policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
  }
}

TEST_F(CompositingPolicy, FindsAnOpenableRenderNode) {
  EXPECT_FALSE(probe_gl_environment(devices_.path()).render_node);
  add_node("card0");
  // Only the node's name decides what counts, so card0 alone is not enough.
  EXPECT_FALSE(probe_gl_environment(devices_.path()).render_node) << "a card node is not a render node";
  // A directory that does not exist gives false rather than an error.
  EXPECT_FALSE(probe_gl_environment(devices_.path() / "missing").render_node);
  add_node("renderD128");
  EXPECT_TRUE(probe_gl_environment(devices_.path()).render_node);
}

TEST_F(CompositingPolicy, TheRenderDeviceWebKitIsToldToUseIsTheOneThatCounts) {
  add_node("renderD128");
  // The variable names a renderD129 that does not exist. Even though renderD128 is present, the
  // probe reports no node, so the variable takes priority over the directory scan.
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", (devices_.path() / "renderD129").c_str(), 1);
  EXPECT_FALSE(probe_gl_environment(devices_.path()).render_node);
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", add_node("renderD129").c_str(), 1);
  EXPECT_TRUE(probe_gl_environment(devices_.path()).render_node);
}

TEST_F(CompositingPolicy, ReadsTheSwitchesFromTheEnvironment) {
  auto gl = probe_gl_environment(devices_.path());
  EXPECT_FALSE(gl.webkit_switch_set);
  EXPECT_FALSE(gl.software_forced);
  setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
  EXPECT_FALSE(probe_gl_environment(devices_.path()).software_forced);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EXPECT_TRUE(probe_gl_environment(devices_.path()).software_forced);
  // Each WebKit switch on its own sets the flag. Unsetting it afterwards makes sure the next name
  // is tested alone.
  for (const char* name : {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    setenv(name, "1", 1);
    EXPECT_TRUE(probe_gl_environment(devices_.path()).webkit_switch_set) << name;
    unsetenv(name);
  }
}

}  // namespace
}  // namespace vexo::platform
