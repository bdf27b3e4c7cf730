/*
 * Tests the dialog bridge through the harness. Each operation must reach the scripted front-end
 * with its options unchanged. Only paths answered by an open dialog join the picked set, and
 * unknown operations are refused before any dialog shows. The bridge's page script, run in Node,
 * is checked to turn alert and confirm into bridge calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/bridges/bridges.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/node_script.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

class DialogBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { bridge = &harness.add(platform::make_dialog_bridge()); }

  // Creates a one-byte file in the temporary directory, so picked paths name real files.
  std::filesystem::path file(const std::string& name) {
    auto path = dir.path() / name;
    std::ofstream(path) << "x";
    return path;
  }

  TempDir dir;
  BridgeHarness harness;
  platform::Bridge* bridge = nullptr;
};

TEST_F(DialogBridgeTest, EachOperationReachesTheFrontEndWithItsOptions) {
  // Each operation is paired with the answer the scripted user gives, and the call must return
  // exactly that answer.
  const std::pair<const char*, Outcome> cases[] = {
      {"save", Outcome::value("/home/user/results.txt")},
      {"message", Outcome::value(nullptr)},
      {"ask", Outcome::value(true)},
      {"confirm", Outcome::value(false)},
      {"open", Outcome::value(nullptr)},
  };
  for (const auto& [operation, answer] : cases) {
    SCOPED_TRACE(operation);
    harness.dialogs().answer_with(answer);
    Json options = {{"message", "Delete the last finish?"}, {"title", "VEXO"}};
    Outcome outcome = harness.call(std::string("plugin:dialog|") + operation, options);
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_EQ(outcome.json(), answer.json());
    // shown() accumulates across cases, so back() is the dialog this call showed.
    ASSERT_FALSE(harness.dialogs().shown().empty());
    EXPECT_EQ(harness.dialogs().shown().back().kind, operation);
    EXPECT_EQ(harness.dialogs().shown().back().options, options);
  }
  // Five cases each showed exactly one dialog.
  EXPECT_EQ(harness.dialogs().shown().size(), 5u);
}

TEST_F(DialogBridgeTest, APickedFileBecomesReadable) {
  auto picked = file("athletes.csv");
  auto other = file("other.csv");
  // The scripted answer is the path as text; the bridge must return it and also add it to the
  // picked set.
  harness.dialogs().answer_with(Outcome::value(picked.string()));
  EXPECT_EQ(value_of(harness.call("plugin:dialog|open", {{"filters", Json::array()}})), picked.string());
  EXPECT_TRUE(harness.picked().contains(picked));
  EXPECT_FALSE(harness.picked().contains(other));
}

TEST_F(DialogBridgeTest, EveryFileOfAMultipleChoiceBecomesReadable) {
  auto first = file("a.csv");
  auto second = file("b.tsv");
  // A multiple-choice open answers an array of paths, and every entry is added.
  harness.dialogs().answer_with(Outcome::value(Json::array({first.string(), second.string()})));
  value_of(harness.call("plugin:dialog|open", {{"multiple", true}}));
  EXPECT_TRUE(harness.picked().contains(first));
  EXPECT_TRUE(harness.picked().contains(second));
}

TEST_F(DialogBridgeTest, NothingBecomesReadableWhenTheDialogIsCancelledOrFails) {
  auto path = file("a.csv");
  harness.dialogs().answer_with(Outcome::value(nullptr));
  EXPECT_EQ(value_of(harness.call("plugin:dialog|open", Json::object())), nullptr);
  harness.dialogs().answer_with(Outcome::error("The dialog could not be shown"));
  // A front-end error comes back as the call's error text, unchanged.
  EXPECT_EQ(error_of(harness.call("plugin:dialog|open", Json::object())), "The dialog could not be shown");
  // A path the user typed into a save dialog is not one picked for reading.
  harness.dialogs().answer_with(Outcome::value(path.string()));
  value_of(harness.call("plugin:dialog|save", Json::object()));
  EXPECT_FALSE(harness.picked().contains(path));
}

// The page script in Node, with a stand-in for the call function that the front-end defines first.
constexpr const char* kPageBefore = R"js(
globalThis.window = globalThis;
const calls = [];
window.__VEXO_INVOKE__ = (cmd, args) => {
  calls.push([cmd, args]);
  return cmd === 'plugin:dialog|confirm' ? Promise.resolve(true) : Promise.reject(new Error('no box'));
};
)js";

// Runs after the page script: alert is called with and without text, and confirm is awaited. The
// output records whether each alert returned undefined, the confirm answer and every call made.
constexpr const char* kPageAfter = R"js(
const alerted = [window.alert('Saved'), window.alert()];
const confirmed = await window.confirm('Delete the finish?');
console.log(JSON.stringify({ alerted: alerted.map((v) => v === undefined), confirmed, calls }));
)js";

TEST_F(DialogBridgeTest, PageScriptTurnsAlertAndConfirmIntoCallsOfTheBridge) {
  auto run = run_node(kPageBefore + bridge->page_script() + kPageAfter);
  ASSERT_EQ(run.status, 0) << run.output;
  // alert returns at once and a failed box is not the page's error; confirm answers the user's choice.
  EXPECT_EQ(Json::parse(run.output), Json::parse(R"({
    "alerted": [true, true],
    "confirmed": true,
    "calls": [
      ["plugin:dialog|message", {"message": "Saved"}],
      ["plugin:dialog|message", {"message": ""}],
      ["plugin:dialog|confirm", {"message": "Delete the finish?"}]
    ]
  })"));
}

TEST_F(DialogBridgeTest, UnknownOperationsAreNotTaken) {
  // The harness grants vacuum for every bridge, so this refusal comes from the dialog bridge not
  // knowing the operation rather than from missing grants.
  EXPECT_EQ(error_of(harness.call("plugin:dialog|vacuum", Json::object())), "Command plugin:dialog|vacuum not found");
  EXPECT_TRUE(harness.dialogs().shown().empty());
}

}  // namespace
}  // namespace vexo::testing
