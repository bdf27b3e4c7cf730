#include <gtest/gtest.h>

#include <string>

#include "platform/bridges/bridges.hpp"
#include "platform/bridges/shell/link_filter.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/node_script.hpp"

namespace vexo::testing {
namespace {

TEST(LinkFilter, AcceptsOnlyWebMailAndTelephoneAddresses) {
  // Accepted are http and https with a host, in any letter case, and mailto and tel with text
  // after the colon. Refused are empty hosts or bodies, other schemes, relative or scheme-less
  // text, and any leading space, inner space or control byte.
  const std::pair<const char*, bool> cases[] = {
      {"https://brackenfold.example/results", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/x?y#z", true},
      {"mailto:entries@example.org?subject=Entry", true},
      {"tel:+27215550100", true},
      {"https://", false},
      {"https:///path", false},
      {"https:example.org", false},
      {"mailto:", false},
      {"tel:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"vexo://localhost/index.html", false},
      {"/relative/path", false},
      {"example.org", false},
      {"", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nrm -rf", false},
      {"https://example.org/\x7F", false},
      {"1http://example.org", false},
  };
  for (const auto& [url, accepted] : cases) EXPECT_EQ(platform::is_openable_link(url), accepted) << url;
}

TEST(LinkBridge, HandsAcceptedLinksToTheSystemAndRefusesTheRest) {
  BridgeHarness harness;
  harness.add(platform::make_link_bridge());

  // Accepted links resolve to null, the answer RecordingLinks gives.
  EXPECT_EQ(value_of(harness.call("plugin:shell|open", {{"path", "https://example.org/results"}})), nullptr);
  EXPECT_EQ(value_of(harness.call("plugin:shell|open", {{"path", "mailto:a@example.org"}})), nullptr);
  // The refusal names the link and the four schemes that are opened.
  EXPECT_EQ(error_of(harness.call("plugin:shell|open", {{"path", "file:///etc/passwd"}})),
            "Refused to open file:///etc/passwd: only http, https, mailto and tel links are opened");
  EXPECT_EQ(error_of(harness.call("plugin:shell|open", Json::object())),
            "invalid args `path` for command `open`: command open missing required key path");
  EXPECT_EQ(error_of(harness.call("plugin:shell|open", {{"path", 5}})),
            "invalid args `path` for command `open`: invalid type: integer `5`, expected a string");

  // Only the two accepted links reached the opener; the refused and malformed calls never did.
  EXPECT_EQ(harness.links().opened(),
            (std::vector<std::string>{"https://example.org/results", "mailto:a@example.org"}));
}

// Runs the page script in Node over a small stand-in for the DOM: the page script is injected at
// document start, before the body exists.
constexpr const char* kDomBefore = R"js(
class Element {
  constructor(tag, props = {}, parent = null) { Object.assign(this, props); this.tag = tag; this.parentElement = parent; }
  closest(selector) { for (let e = this; e; e = e.parentElement) if (e.tag === selector) return e; return null; }
}
globalThis.Element = Element;
const bodyListeners = [];
const documentListeners = [];
globalThis.document = {
  body: null,
  addEventListener: (type, fn) => documentListeners.push([type, fn]),
};
globalThis.window = globalThis;
const calls = [];
window.__VEXO_INVOKE__ = (cmd, args) => { calls.push([cmd, args]); return Promise.resolve(null); };
)js";

// Runs after the page script: the body exists only now, the DOMContentLoaded listeners fire, and
// each click is passed to the body's click listeners, returning whether the default action was
// prevented.
constexpr const char* kDomAfter = R"js(
document.body = { addEventListener: (type, fn) => bodyListeners.push([type, fn]) };
for (const [type, fn] of documentListeners) if (type === 'DOMContentLoaded') fn();
const click = (target) => {
  let prevented = false;
  const event = { target, preventDefault() { prevented = true; } };
  for (const [type, fn] of bodyListeners) if (type === 'click') fn(event);
  return prevented;
};
const a = (href, target, parent = null) => new Element('a', { href, target }, parent);
const results = [
  click(new Element('span', {}, a('https://example.org/r', '_blank'))),
  click(a('mailto:a@example.org', '_blank')),
  click(a('tel:+27215550100', '_blank')),
  click({ parentElement: a('http://example.org/text', '_blank') }),
  click(a('https://example.org/same-window', '')),
  click(a('', '_blank')),
  click(a('vexo://localhost/index.html', '_blank')),
  click(a('javascript:alert(1)', '_blank')),
  click(new Element('div')),
  click(a('ftp://example.org/inner', '_blank', a('https://example.org/outer', '_blank'))),
];
console.log(JSON.stringify({ results, calls }));
)js";

TEST(LinkBridge, PageScriptHandsBlankTargetWebMailAndTelephoneLinksToTheBridge) {
  BridgeHarness harness;
  auto& bridge = harness.add(platform::make_link_bridge());
  auto run = run_node(kDomBefore + bridge.page_script() + kDomAfter);
  ASSERT_EQ(run.status, 0) << run.output;
  Json answer = Json::parse(run.output);
  // Only the first four clicks are taken: a span inside a link, a mailto link, a tel link, and a
  // target that is not an Element but whose parent is a link. Left alone are an empty target, an
  // empty href, an app address, a javascript address and a plain div. The ftp link inside an https
  // link is also left alone, so only the nearest link counts.
  EXPECT_EQ(answer["results"], Json::parse("[true,true,true,true,false,false,false,false,false,false]"));
  // Each taken click becomes one shell open call, with the link's href as path.
  EXPECT_EQ(answer["calls"], Json::parse(R"([
    ["plugin:shell|open", {"path": "https://example.org/r"}],
    ["plugin:shell|open", {"path": "mailto:a@example.org"}],
    ["plugin:shell|open", {"path": "tel:+27215550100"}],
    ["plugin:shell|open", {"path": "http://example.org/text"}]
  ])"));
}

}  // namespace
}  // namespace vexo::testing
