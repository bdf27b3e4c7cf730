/*
 * Exercises a BrowserServer end to end over loopback sockets, using raw HTTP and WebSocket test
 * clients. Each test gets a server on a free port with two packed assets, a page script, dialog
 * and file bridges, and a CallRouter whose fallback handler knows "echo" and "gate". The
 * io_context runs on its own thread for the whole test. The router is given the grants, bridges
 * and states, and the server is given the router, so SetUp builds them in that order. The tests
 * cover page serving, the key and Host/Origin checks that run before routing, head and body
 * limits, keep-alive, the call socket's framing rules and the ticketed dialog flow; handled_ shows
 * whether a call ever reached the handler.
 */
#include "platform/browser/browser_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/bridges/bridges.hpp"
#include "platform/browser/page_services.hpp"
#include "platform/browser/percent_encoding.hpp"
#include "platform/browser/websocket_frame.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/shell/invocation_key.hpp"
#include "platform/shell/json_nesting.hpp"
#include "tests/native/browser/http_client.hpp"
#include "tests/native/browser/websocket_client.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::platform {
namespace {

using testing::Fields;
using testing::HttpAnswer;
using testing::HttpClient;

// index.html and /_app/app.js of a tiny interface, Brotli-compressed (brotli -q 11).
constexpr std::string_view kIndexHtml =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>fixture</title>"
    "<script type=\"module\" src=\"/_app/app.js\"></script></head>\n<body><div id=\"app\"></div></body>\n</html>\n";
constexpr char kIndexPacked[] =
    "\xa1\xb0\x05\x00\xe0\x38\xb0\x63\x8b\xed\xed\xde\x1e\x31\x82\x66\x1c\x62\x88\x5d\x10\x4c\x76\x0f\x5b\x2a"
    "\xf0\x98\xb5\x08\x8f\x1c\x1e\xa8\xc9\x81\x43\x6b\x49\x0f\x1c\x07\x1e\xdd\x92\x2c\xdd\xa1\x3a\xde\xc8\x6c"
    "\xb4\xbe\x44\xc5\x81\xf6\xbb\x0f\xce\x16\xfd\x0e\x36\x9f\xef\xab\x4a\xb5\xbc\xcc\x44\x09\x01\x61\x9c\x76"
    "\x40\x01\xca\x80\x58\x0c\x74\x05\xce\x6c\x50\x02";
constexpr std::string_view kAppJs = "export const answer = 42;\n";
constexpr char kAppPacked[] =
    "\x21\x64\x00\x04\x65\x78\x70\x6f\x72\x74\x20\x63\x6f\x6e\x73\x74\x20\x61\x6e\x73\x77\x65\x72\x20\x3d\x20"
    "\x34\x32\x3b\x0a\x03";
// Each Asset holds the path, the Content-Type to send, the packed bytes and the unpacked length.
// Subtracting one from sizeof drops the literal's closing NUL. The tests compare the served bodies
// with the plain kIndexHtml and kAppJs texts.
const Asset kFixtureAssets[] = {
    {"/index.html", "text/html; charset=utf-8", {kIndexPacked, sizeof kIndexPacked - 1}, kIndexHtml.size()},
    {"/_app/app.js", "text/javascript; charset=utf-8", {kAppPacked, sizeof kAppPacked - 1}, kAppJs.size()},
};

// The server injects this into every HTML page, in a script element placed directly after the head
// tag.
constexpr std::string_view kPageScript = "window.__fixture__ = 1;";

// Holds every call of "gate" until `expected` of them are waiting, then answers them all: the
// calls can only succeed if the server keeps them in flight together.
class Gate {
 public:
  explicit Gate(std::size_t expected) : expected_(expected) {}
  // The call is moved in so its reply can be resolved after the handler returns. The arrival that
  // makes held_ reach expected_ takes the whole batch: with 48, the first 47 calls wait and the
  // 48th releases them all.
  void arrive(Invocation& call) {
    std::unique_lock lock(mutex_);
    held_.push_back(std::move(call));
    if (held_.size() < expected_) return;
    // Taking the batch under the lock lets exactly one arrival claim it. The lock is then dropped
    // so the answering thread never holds it.
    auto calls = std::move(held_);
    lock.unlock();
    // Answered from a thread of its own, as a bridge's worker would.
    std::thread([calls = std::move(calls)]() mutable {
      // Each call is resolved with its own args, so every caller can check that it got the answer
      // to its own call.
      for (auto& c : calls) c.reply.resolve(c.args);
    }).detach();
  }

 private:
  std::mutex mutex_;
  std::size_t expected_;
  std::vector<Invocation> held_;
};

class BrowserServerTest : public ::testing::Test {
 protected:
  // This sizes both the Gate and the number of concurrent callers in the flight tests. If the
  // server handled calls one at a time, the gate would never open and those tests would hang.
  static constexpr std::size_t kGateSize = 48;
  // Not "main": calls must be checked against the grants of the window the server was given.
  static constexpr const char* kWindow = "results-board";

  // The 4096-byte call limit set here is what the 413 text and the socket's kMessageTooBig cases
  // rely on.
  void SetUp() override { start({.call_bytes = 4096, .dialog_patience = std::chrono::milliseconds(300)}); }

  void start(ServerLimits limits) {
    config_.assets = kFixtureAssets;
    // Four dialog operations and read_text_file are granted to kWindow, but "save" is granted only
    // to "main". A save call through this server is therefore refused by the ACL.
    for (const char* op : {"open", "confirm", "message", "ask"}) grants_.push_back({kWindow, "dialog", op});
    grants_.push_back({kWindow, "fs", "read_text_file"});
    grants_.push_back({"main", "dialog", "save"});
    bridges_.push_back(make_dialog_bridge());
    bridges_.push_back(make_fs_bridge());
    // Every bridge is initialised with the shared context before the router that dispatches to it
    // is built.
    BridgeContext context{config_, runtime_, dialogs_, links_, picked_};
    for (auto& bridge : bridges_) bridge->initialise(context);
    // The fallback handler returns true when it took the call and false otherwise. "Echo" in
    // capitals falls through and yields "Command Echo not found".
    router_ = std::make_unique<CallRouter>(
        key_, grants_, bridges_, states_,
        [this](Invocation& call) {
          // This counts every call that reaches the handler, known or not. Tests assert it stays 0
          // to prove a refusal happened before routing.
          ++handled_;
          if (call.name == "echo") {
            call.reply.resolve(call.args);
            return true;
          }
          // The handler returns true without resolving; Gate resolves the reply later from its own
          // thread.
          if (call.name == "gate") {
            gate_.arrive(call);
            return true;
          }
          return false;
        },
        runtime_);
    server_ = std::make_unique<BrowserServer>(io_, kFixtureAssets, *router_, kWindow, std::string(kPageScript), desk_,
                                              limits);
    // Port 0 lets the system pick a free port. port_ is then used by every client and inside the
    // Host and Origin values.
    port_ = server_->listen(0);
    loop_ = std::thread([this] { io_->run(); });
  }

  void TearDown() override {
    // stop() makes run() return on the loop thread, so the join that follows can finish.
    io_->stop();
    loop_.join();
  }

  // This appends the per-test invocation key that /invoke, /dialog, /dialog/answer and /picked
  // require.
  Fields with_key(Fields fields = {}) {
    fields.emplace_back("X-Vexo-Key", key_);
    return fields;
  }

  HttpAnswer call(HttpClient& client, std::string_view body, Fields fields = {}) {
    return client.exchange("POST", "/invoke", with_key(std::move(fields)), body);
  }

  // This only sends and does not wait. The dialog tests can then take and answer the dialog before
  // reading the call's reply on the same client.
  void send_call(HttpClient& client, const Json& body) {
    client.send(testing::http_request("POST", "/invoke", port_, with_key(), body.dump()));
  }

  Json json(const HttpAnswer& answer) { return Json::parse(answer.body); }

  testing::TempConfigHome home_;
  Runtime runtime_{2, 1};
  // desk_ is built from this io_context's executor, and dialogs_ from desk_. Members initialise in
  // declaration order, so this order must be kept.
  std::shared_ptr<asio::io_context> io_ = std::make_shared<asio::io_context>(1);
  DialogDesk desk_{io_->get_executor()};
  PageDialogs dialogs_{desk_};
  PageLinks links_;
  PickedFiles picked_;
  AppConfig config_;
  std::vector<Grant> grants_;
  std::vector<std::unique_ptr<Bridge>> bridges_;
  StateRegistry states_;
  // A fresh key is made for each fixture instance, so no test can pass with a key from another.
  std::string key_ = new_invocation_key();
  // The counter is atomic because it is incremented on server threads and read on the test thread.
  std::atomic<int> handled_{0};
  Gate gate_{kGateSize};
  std::unique_ptr<CallRouter> router_;
  std::unique_ptr<BrowserServer> server_;
  std::uint16_t port_ = 0;
  std::thread loop_;
};

TEST_F(BrowserServerTest, ServesEveryHtmlDocumentWithThePageScriptBeforeThePagesOwnCode) {
  HttpClient client(port_);
  // App routes that are not assets, and paths with a query string, are served the same index page.
  for (std::string_view path : {"/", "/index.html", "/meetings/3/capture", "/settings?tab=network"}) {
    SCOPED_TRACE(path);
    HttpAnswer page = client.exchange("GET", path);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
    EXPECT_EQ(page.headers["cache-control"], "no-store");
    std::string expected(kIndexHtml);
    // Six is the length of "<head>", so the script element lands right after the opening tag and
    // before the module script that loads the page's own code.
    expected.insert(expected.find("<head>") + 6, "<script>" + std::string(kPageScript) + "</script>");
    EXPECT_EQ(page.body, expected);
    // The page never carries the invocation key.
    EXPECT_EQ(page.body.find(key_), std::string::npos);
  }
}

TEST_F(BrowserServerTest, ServesOtherFilesUnchangedAndRefusesUnknownOnes) {
  HttpClient client(port_);
  HttpAnswer script = client.exchange("GET", "/_app/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.headers["content-type"], "text/javascript; charset=utf-8");
  EXPECT_EQ(script.body, kAppJs);
  EXPECT_EQ(client.exchange("GET", "/_app/missing.js").status, 404);
  EXPECT_EQ(client.exchange("GET", "/logo.png").status, 404);

  HttpAnswer head = client.exchange("HEAD", "/");
  EXPECT_EQ(head.status, 200);
  // The declared length exceeds the plain index size because the injected script element is
  // counted too.
  EXPECT_GT(std::stoul(head.headers["content-length"]), kIndexHtml.size());
  // No body followed the HEAD answer: the next answer on the connection is the next request's.
  EXPECT_EQ(client.exchange("GET", "/_app/app.js").body, kAppJs);
}

TEST_F(BrowserServerTest, RefusesCallsWithoutTheRightKeyBeforeTheyAreRouted) {
  const std::string body = R"({"cmd":"echo","args":{}})";
  // Each case is refused with the same body. A key that is only a prefix of the right one, or sent
  // under another header name, counts as wrong.
  const std::vector<std::pair<std::string, Fields>> cases = {
      {"no key", {}},
      {"empty key", {{"X-Vexo-Key", ""}}},
      {"wrong key", {{"X-Vexo-Key", new_invocation_key()}}},
      {"key with a character more", {{"X-Vexo-Key", key_ + "x"}}},
      {"key in another header", {{"X-Vexo-Token", key_}}},
  };
  HttpClient client(port_);
  for (const auto& [name, fields] : cases) {
    SCOPED_TRACE(name);
    HttpAnswer answer = client.exchange("POST", "/invoke", fields, body);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, R"({"ok":false,"error":"Invalid invocation key"})");
  }
  // The dialog and upload endpoints enforce the same key even with a plausible ticket body.
  for (std::string_view path : {"/dialog", "/dialog/answer", "/picked"})
    EXPECT_EQ(client.exchange("POST", path, {}, R"({"ticket":"t"})").status, 403) << path;
  EXPECT_EQ(handled_, 0);
  // With the right key, the same client is answered, which shows the earlier refusals left it
  // usable.
  EXPECT_EQ(call(client, body).body, R"({"ok":true,"value":{}})");
}

TEST_F(BrowserServerTest, RefusesRequestsThatDoNotNameThisServer) {
  const std::string port = std::to_string(port_);
  // Adding one to 65535 would give 65536, which is not a port, so that case wraps to 1 to keep a
  // different valid port.
  const std::string other_port = std::to_string(port_ == 65535 ? 1 : port_ + 1);
  struct Case {
    std::string host;
    std::optional<std::string> origin;
    int status;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, std::nullopt, 200},
      {"localhost:" + port, std::nullopt, 200},
      {"LOCALHOST:" + port, "http://LocalHost:" + port, 200},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port, 200},
      {"127.0.0.1:" + port, "http://localhost:" + port, 200},
      {"evil.example", std::nullopt, 403},
      {"evil.example:" + port, std::nullopt, 403},
      {"127.0.0.1", std::nullopt, 403},
      {"127.0.0.1:" + other_port, std::nullopt, 403},
      {"127.0.0.1:" + port, "http://evil.example", 403},
      {"127.0.0.1:" + port, "null", 403},
      {"127.0.0.1:" + port, "https://127.0.0.1:" + port, 403},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + other_port, 403},
      {"", std::nullopt, 403},
  };
  HttpClient client(port_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " / " + c.origin.value_or("(no origin)"));
    Fields fields = {{"Host", c.host}};
    if (c.origin) fields.emplace_back("Origin", *c.origin);
    HttpAnswer page = client.exchange("GET", "/", fields);
    EXPECT_EQ(page.status, c.status);
    // A call carrying the same Host and Origin gets the same status as the page request, with a
    // fixed error text when refused.
    HttpAnswer answer = call(client, R"({"cmd":"echo","args":{"a":1}})", fields);
    EXPECT_EQ(answer.status, c.status);
    if (c.status == 403) {
      EXPECT_EQ(json(answer)["error"], "Request from a foreign origin refused");
    }
  }
}

TEST_F(BrowserServerTest, AnswersCallsThroughTheRouter) {
  HttpClient client(port_);
  EXPECT_EQ(call(client, R"({"cmd":"echo","args":{"b":[1,"x",null],"a":true}})").body,
            R"({"ok":true,"value":{"b":[1,"x",null],"a":true}})");
  // A missing or null "args" reaches the handler as an empty object, as the echoed value shows.
  EXPECT_EQ(call(client, R"({"cmd":"echo"})").body, R"({"ok":true,"value":{}})");
  EXPECT_EQ(call(client, R"({"cmd":"echo","args":null})").body, R"({"ok":true,"value":{}})");
  EXPECT_EQ(call(client, R"({"cmd":"Echo","args":{}})").body, R"({"ok":false,"error":"Command Echo not found"})");
  // A command no grant covers is refused with the ACL text before any bridge sees it.
  EXPECT_EQ(call(client, R"({"cmd":"plugin:sql|close","args":{"db":"sqlite:vexo.db"}})").body,
            R"({"ok":false,"error":"Command plugin:sql|close not allowed by ACL"})");
  HttpAnswer answer = call(client, R"({"cmd":"echo","args":{"text":"Ås \u00e9"}})");
  EXPECT_EQ(answer.headers["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(json(answer)["value"]["text"], "Ås é");
}

TEST_F(BrowserServerTest, RefusesMalformedCallsAndMethods) {
  HttpClient client(port_);
  // These are an empty body, non-JSON, an array, a missing "cmd", a non-string "cmd" and array
  // args. Each gets 400 with ok false and never reaches the handler.
  for (std::string_view body :
       {"", "not json", "[]", R"({"args":{}})", R"({"cmd":7})", R"({"cmd":"echo","args":[1]})"}) {
    SCOPED_TRACE(body);
    HttpAnswer answer = call(client, body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_FALSE(json(answer)["ok"].get<bool>());
  }
  HttpAnswer get = client.exchange("GET", "/invoke", with_key());
  EXPECT_EQ(get.status, 405);
  // A wrong method answers 405 and lists the allowed methods: POST for /invoke, and GET and HEAD
  // for pages.
  EXPECT_EQ(get.headers["allow"], "POST");
  HttpAnswer put = client.exchange("PUT", "/", {}, "x");
  EXPECT_EQ(put.status, 405);
  EXPECT_EQ(put.headers["allow"], "GET, HEAD");
  EXPECT_EQ(handled_, 0);
}

TEST_F(BrowserServerTest, RefusesCallsNestedTooDeeply) {
  HttpClient client(port_);
  auto nested = [](std::size_t depth) {
    // The outer object and the args object add two levels to the arrays. nested(depth) therefore
    // nests depth + 2 deep.
    return R"({"cmd":"echo","args":{"v":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
  };
  // With the limit of 128 named in the error text, nested(127) reaches 129 levels and is refused,
  // while nested(126) reaches exactly 128 and is accepted.
  HttpAnswer refused = call(client, nested(JSON_NESTING_LIMIT - 1));
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json(refused)["error"], "The request body is refused: arrays and objects nest deeper than 128 levels");
  EXPECT_EQ(handled_, 0);
  HttpAnswer accepted = call(client, nested(JSON_NESTING_LIMIT - 2));
  EXPECT_EQ(accepted.status, 200);
  EXPECT_EQ(json(accepted)["ok"], true);
}

// The refusal comes before the body: a client that never sends it is still answered, at once.
TEST_F(BrowserServerTest, RefusesForeignOrKeylessCallsBeforeReadingTheirBodies) {
  // Each head announces a 4000-byte body that is never sent. A reply can only arrive if the server
  // decides from the head alone.
  const std::string own_host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::pair<std::string, int> cases[] = {
      {"POST /invoke HTTP/1.1\r\n" + own_host + "Content-Length: 4000\r\n\r\n", 403},
      {"POST /invoke HTTP/1.1\r\n" + own_host + "X-Vexo-Key: " + new_invocation_key() +
           "\r\nContent-Length: 4000\r\n\r\n",
       403},
      {"POST /invoke HTTP/1.1\r\nHost: example.com\r\nX-Vexo-Key: " + key_ + "\r\nContent-Length: 4000\r\n\r\n", 403},
      {"POST /invoke HTTP/1.1\r\n" + own_host + "Origin: http://example.com\r\nX-Vexo-Key: " + key_ +
           "\r\nContent-Length: 4000\r\n\r\n",
       403},
      {"PUT / HTTP/1.1\r\n" + own_host + "Content-Length: 4000\r\n\r\n", 405},
  };
  for (const auto& [head, status] : cases) {
    SCOPED_TRACE(head);
    HttpClient client(port_);
    client.send(head);
    EXPECT_EQ(client.receive().status, status);
    // The server closes the connection, because the unread announced body would otherwise be taken
    // for the next request.
    EXPECT_TRUE(client.closed_by_server());
  }
  EXPECT_EQ(handled_, 0);
}

// A response to HEAD has no body, refusals included: a body would be read as the next answer.
TEST_F(BrowserServerTest, RefusalsOfHeadRequestsCarryNoBody) {
  const std::string own_host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::pair<std::string, int> cases[] = {
      {"HEAD / HTTP/1.1\r\nHost: example.com\r\nContent-Length: 4000\r\n\r\n", 403},
      {"HEAD /invoke HTTP/1.1\r\n" + own_host + "Content-Length: 4000\r\n\r\n", 405},
      {"HEAD / HTTP/1.1\r\n" + own_host + "Content-Length: 999999999\r\n\r\n", 413},
      {"HEAD / HTTP/1.1\r\n" + own_host + "Content-Length: 4\r\nContent-Length: 5\r\n\r\n", 400},
      {"HEAD / HTTP/2.0\r\n" + own_host + "\r\n", 400},
      {"HEAD / HTTP/1.1\r\n" + own_host + "X-Pad: " + std::string(20 * 1024, 'x') + "\r\n\r\n", 431},
  };
  for (const auto& [head, status] : cases) {
    SCOPED_TRACE(head.substr(0, 80));
    HttpClient client(port_);
    client.send(head);
    HttpAnswer answer = client.receive(true);
    EXPECT_EQ(answer.status, status);
    // The length is that of the body a GET would get, yet no body may follow a HEAD answer.
    EXPECT_NE(std::stoul(answer.headers["content-length"]), 0u);  // the length a GET's body would have
    // Only the close may follow the head. Any body bytes would show up here before it.
    EXPECT_TRUE(client.closed_by_server()) << "a body followed";
  }
  // The same refusal of a GET keeps its body.
  HttpClient client(port_);
  client.send("GET / HTTP/1.1\r\nHost: example.com\r\n\r\n");
  EXPECT_EQ(json(client.receive())["error"], "Request from a foreign origin refused");
}

TEST_F(BrowserServerTest, ClosesTheConnectionAfterAMalformedHead) {
  HttpClient client(port_);
  // An unsupported protocol version yields 400. The connection is closed since the rest of the
  // stream cannot be trusted.
  client.send("GET / HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(client.receive().status, 400);
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(BrowserServerTest, BoundsBodiesAndHeads) {
  {
    HttpClient client(port_);
    const std::string prefix = R"({"cmd":"echo","args":{"pad":")", suffix = R"("}})";
    // The padding is chosen so the whole body is exactly 4096 bytes, the configured call limit.
    std::string body = prefix + std::string(4096 - prefix.size() - suffix.size(), 'x') + suffix;
    ASSERT_EQ(body.size(), 4096u);
    EXPECT_EQ(call(client, body).status, 200);
    // The position three bytes from the end is the closing quote of the padding. Inserting there
    // keeps the JSON valid but makes it 4097 bytes.
    body.insert(body.size() - 3, "x");
    HttpAnswer refused = call(client, body);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(json(refused)["error"], "The request is larger than 4096 bytes");
    // After refusing an oversized body, the server closes rather than reading the rest.
    EXPECT_TRUE(client.closed_by_server());
  }
  {
    HttpClient client(port_);
    // A declared length this large is refused from the head alone, with no bytes of body sent.
    client.send("POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 999999999999\r\n\r\n");
    EXPECT_EQ(client.receive().status, 413);
  }
  {
    HttpClient client(port_);
    HttpAnswer answer = client.exchange("GET", "/", {{"X-Padding", std::string(20000, 'p')}});
    EXPECT_EQ(answer.status, 431);
  }
  {
    HttpClient client(port_);
    // Chunked transfer encoding is not accepted for calls.
    client.send("POST /invoke HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(client.receive().status, 400);
  }
}

TEST_F(BrowserServerTest, KeepsConnectionsOpenUntilAskedToClose) {
  HttpClient client(port_);
  // Two requests are pipelined in one write, and their answers must come back in order on the same
  // connection.
  client.send(testing::http_request("POST", "/invoke", port_, with_key(), R"({"cmd":"echo","args":{"n":1}})") +
              testing::http_request("POST", "/invoke", port_, with_key(), R"({"cmd":"echo","args":{"n":2}})"));
  EXPECT_EQ(json(client.receive())["value"]["n"], 1);
  EXPECT_EQ(json(client.receive())["value"]["n"], 2);
  HttpAnswer last = call(client, R"({"cmd":"echo","args":{"n":3}})", {{"Connection", "close"}});
  EXPECT_EQ(json(last)["value"]["n"], 3);
  // A request with Connection: close is answered with the same header, and then the server closes.
  EXPECT_EQ(last.headers["connection"], "close");
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(BrowserServerTest, AsksForTheBodyWhenTheClientExpectsContinue) {
  HttpClient client(port_);
  std::string body = R"({"cmd":"echo","args":{"n":9}})";
  // The client sends only the head with Expect: 100-continue and waits for the interim 100 before
  // sending the body.
  client.send("POST /invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nX-Vexo-Key: " + key_ +
              "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  EXPECT_EQ(client.receive(true).status, 100);
  client.send(body);
  EXPECT_EQ(json(client.receive())["value"]["n"], 9);
}

TEST_F(BrowserServerTest, KeepsManyCallsInFlightAndAnswersEachOnItsOwnConnection) {
  std::vector<std::thread> callers;
  std::vector<Json> answers(kGateSize);
  for (std::size_t i = 0; i < kGateSize; ++i) {
    // Each caller has its own connection. The gate opens only once all 48 calls are held, so every
    // caller must be in flight at once.
    callers.emplace_back([&, i] {
      HttpClient client(port_);
      answers[i] = json(call(client, Json{{"cmd", "gate"}, {"args", {{"n", i}}}}.dump()));
    });
  }
  for (auto& t : callers) t.join();
  for (std::size_t i = 0; i < kGateSize; ++i) EXPECT_EQ(answers[i], (Json{{"ok", true}, {"value", {{"n", i}}}})) << i;
}

class BrowserSocketTest : public BrowserServerTest {
 protected:
  // This is the sample client key from the WebSocket protocol definition. The accept value checked
  // in the upgrade test is derived from it.
  static constexpr std::string_view kClientKey = "dGhlIHNhbXBsZSBub25jZQ==";

  std::string upgrade_request(const Fields& fields) {
    // The invocation key travels percent-encoded in the query string. For the socket, a key sent
    // in X-Vexo-Key is refused.
    std::string out = "GET /socket?key=" + percent_encode(key_) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : fields) out += name + ": " + value + "\r\n";
    return out + "\r\n";
  }
  Fields upgrade_fields() {
    return {{"Host", "127.0.0.1:" + std::to_string(port_)},
            {"Origin", "http://127.0.0.1:" + std::to_string(port_)},
            {"Upgrade", "websocket"},
            {"Connection", "keep-alive, Upgrade"},
            {"Sec-WebSocket-Key", std::string(kClientKey)},
            {"Sec-WebSocket-Version", "13"}};
  }
  // An open call socket.
  std::unique_ptr<testing::WebSocketClient> open() {
    auto client = std::make_unique<testing::WebSocketClient>(port_);
    std::string head = client->upgrade(upgrade_request(upgrade_fields()));
    EXPECT_TRUE(head.starts_with("HTTP/1.1 101 ")) << head;
    return client;
  }
  // This sends one text message and expects exactly one text frame in answer, parsed as JSON.
  Json exchange(testing::WebSocketClient& client, const Json& message) {
    client.send_text(message.dump());
    auto frame = client.receive();
    EXPECT_EQ(frame.opcode, websocket::kText);
    return Json::parse(frame.payload);
  }
};

TEST_F(BrowserSocketTest, UpgradesWithTheAcceptValueOfTheClientsKey) {
  testing::WebSocketClient client(port_);
  std::string head = client.upgrade(upgrade_request(upgrade_fields()));
  EXPECT_TRUE(head.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << head;
  // The worked example of the WebSocket protocol's own definition.
  EXPECT_NE(head.find("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUpgrade: websocket\r\n"), std::string::npos);
}

// The same rules and texts as a posted call, decided before the upgrade.
TEST_F(BrowserSocketTest, RefusesUpgradesWithoutTheKeyOrFromAnotherOrigin) {
  const std::string port = std::to_string(port_);
  // This copies the standard upgrade fields with one field removed, or replaced when a value is
  // given.
  auto with = [&](std::string name, std::optional<std::string> value) {
    Fields fields;
    for (auto& field : upgrade_fields())
      if (field.first != name) fields.push_back(field);
    if (value) fields.emplace_back(name, *value);
    return fields;
  };
  struct Case {
    std::string name;
    std::string target;
    Fields fields;
    int status;
    std::string error;
  };
  const std::string own = "/socket?key=" + percent_encode(key_);
  // Key and origin refusals reuse the posted-call texts. A broken upgrade gets 400 with its own
  // text, and every refusal is answered over plain HTTP before any switch of protocol.
  const std::vector<Case> cases = {
      {"no key", "/socket", upgrade_fields(), 403, "Invalid invocation key"},
      {"empty key", "/socket?key=", upgrade_fields(), 403, "Invalid invocation key"},
      {"wrong key", "/socket?key=" + percent_encode(new_invocation_key()), upgrade_fields(), 403,
       "Invalid invocation key"},
      {"key with a character more", own + "x", upgrade_fields(), 403, "Invalid invocation key"},
      {"key under another name", "/socket?token=" + percent_encode(key_), upgrade_fields(), 403,
       "Invalid invocation key"},
      {"key in a header", "/socket",
       [&] {
         auto f = upgrade_fields();
         f.emplace_back("X-Vexo-Key", key_);
         return f;
       }(),
       403, "Invalid invocation key"},
      {"foreign host", own, with("Host", "evil.example:" + port), 403, "Request from a foreign origin refused"},
      {"no host", own, with("Host", std::nullopt), 403, "Request from a foreign origin refused"},
      {"foreign origin", own, with("Origin", "http://evil.example"), 403, "Request from a foreign origin refused"},
      {"null origin", own, with("Origin", "null"), 403, "Request from a foreign origin refused"},
      {"other port", own, with("Origin", "http://127.0.0.1:" + std::to_string(port_ + 1)), 403,
       "Request from a foreign origin refused"},
      {"not an upgrade", own, with("Upgrade", std::nullopt), 400,
       "The call socket needs a WebSocket upgrade (version 13)"},
      {"other version", own, with("Sec-WebSocket-Version", "8"), 400,
       "The call socket needs a WebSocket upgrade (version 13)"},
      {"no client key", own, with("Sec-WebSocket-Key", std::nullopt), 400,
       "The call socket needs a WebSocket upgrade (version 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpClient client(port_);
    std::string request = "GET " + c.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : c.fields) request += name + ": " + value + "\r\n";
    client.send(request + "\r\n");
    HttpAnswer answer = client.receive();
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, Json({{"ok", false}, {"error", c.error}}).dump());
  }
  HttpClient client(port_);
  // Any method other than GET on /socket is refused with 405.
  EXPECT_EQ(client.exchange("POST", "/socket?key=" + percent_encode(key_), {}, "{}").status, 405);
  EXPECT_EQ(handled_, 0);
}

TEST_F(BrowserSocketTest, AnswersCallsWithTheirIdAndTheTextsOfAPostedCall) {
  auto client = open();
  // Answers echo the id whatever its JSON type, whether number or string. Missing or null args
  // again become an empty object.
  const std::vector<std::pair<Json, Json>> cases = {
      {{{"id", 1}, {"cmd", "echo"}, {"args", {{"b", {1, "x", nullptr}}}}},
       {{"id", 1}, {"ok", true}, {"value", {{"b", {1, "x", nullptr}}}}}},
      {{{"id", "two"}, {"cmd", "echo"}}, {{"id", "two"}, {"ok", true}, {"value", Json::object()}}},
      {{{"id", 3}, {"cmd", "Echo"}, {"args", Json::object()}},
       {{"id", 3}, {"ok", false}, {"error", "Command Echo not found"}}},
      {{{"id", 4}, {"cmd", "plugin:sql|close"}, {"args", {{"db", "sqlite:vexo.db"}}}},
       {{"id", 4}, {"ok", false}, {"error", "Command plugin:sql|close not allowed by ACL"}}},
      {{{"id", 5}, {"args", Json::object()}},
       {{"id", 5}, {"ok", false}, {"error", "A call needs a command name in \"cmd\""}}},
      {{{"id", 6}, {"cmd", "echo"}, {"args", {1}}},
       {{"id", 6}, {"ok", false}, {"error", "A call's \"args\" must be an object"}}},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(exchange(*client, message), expected) << message;
  // When the text cannot be parsed as a call object, no id can be read, so the answer's id is
  // null.
  for (std::string_view text : {"not json", "[1]"}) {
    client->send_text(text);
    Json answer = Json::parse(client->receive().payload);
    EXPECT_EQ(answer["id"], nullptr);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("The request body")) << answer;
  }
  EXPECT_EQ(exchange(*client, {{"id", 7}, {"cmd", "echo"}, {"args", {{"text", "Ås é"}}}})["value"]["text"], "Ås é");
}

TEST_F(BrowserSocketTest, KeepsManyCallsOfOneSocketInFlightAndAnswersEach) {
  auto client = open();
  std::string burst;
  // All 48 call frames go out in one write. Their answers may arrive in any order, so they are
  // matched by id.
  for (std::size_t i = 0; i < kGateSize; ++i)
    burst += testing::WebSocketClient::frame(websocket::kText,
                                             Json{{"id", i}, {"cmd", "gate"}, {"args", {{"n", i}}}}.dump());
  client->send_raw(burst);
  std::set<std::size_t> answered;
  for (std::size_t i = 0; i < kGateSize; ++i) {
    Json answer = Json::parse(client->receive().payload);
    EXPECT_EQ(answer["value"]["n"], answer["id"]);
    answered.insert(answer["id"].get<std::size_t>());
  }
  // Exactly 48 distinct ids mean every call was answered once.
  EXPECT_EQ(answered.size(), kGateSize);
}

TEST_F(BrowserSocketTest, ReadsFragmentedAndLongMessagesAndAnswersPings) {
  auto client = open();
  std::string message = Json{{"id", 1}, {"cmd", "echo"}, {"args", {{"pad", std::string(3000, 'p')}}}}.dump();
  // The message is split into fragments of 100 bytes, 200 bytes and the remainder, with a ping
  // between the first two. The ping is answered at once, before the reassembled message.
  client->send_raw(testing::WebSocketClient::frame(websocket::kText, message.substr(0, 100), false) +
                   testing::WebSocketClient::frame(websocket::kPing, "are you there", true) +
                   testing::WebSocketClient::frame(websocket::kContinuation, message.substr(100, 200), false) +
                   testing::WebSocketClient::frame(websocket::kContinuation, message.substr(300), true));
  auto pong = client->receive();
  EXPECT_EQ(pong.opcode, websocket::kPong);
  EXPECT_EQ(pong.payload, "are you there");
  auto answer = client->receive();
  EXPECT_TRUE(answer.fin);
  // The 3000-byte pad survives reassembly intact, and the next exchange shows the socket still
  // works.
  EXPECT_EQ(Json::parse(answer.payload)["value"]["pad"].get<std::string>().size(), 3000u);
  EXPECT_EQ(exchange(*client, {{"id", 2}, {"cmd", "echo"}, {"args", {{"pad", std::string(200, 'q')}}}})["id"], 2);
}

TEST_F(BrowserSocketTest, ClosesOnProtocolFaultsWithTheirCode) {
  struct Case {
    std::string name;
    std::string bytes;
    std::uint16_t code;
  };
  using Client = testing::WebSocketClient;
  const std::string call = R"({"id":1,"cmd":"echo","args":{}})";
  const std::vector<Case> cases = {
      {"unmasked frame", Client::frame(websocket::kText, call, true, false), websocket::kProtocolError},
      {"reserved bit",
       [&] {
         auto f = Client::frame(websocket::kText, call);
         // 0x40 sets a reserved bit in the first header byte, the one holding the flags and
         // opcode.
         f[0] |= 0x40;
         return f;
       }(),
       websocket::kProtocolError},
      {"unknown opcode", Client::frame(0x3, call), websocket::kProtocolError},
      {"fragmented ping", Client::frame(websocket::kPing, "x", false), websocket::kProtocolError},
      {"stray continuation", Client::frame(websocket::kContinuation, call), websocket::kProtocolError},
      {"binary message", Client::frame(websocket::kBinary, call), websocket::kUnsupportedData},
      {"message over the call limit", Client::frame(websocket::kText, std::string(4097, ' ')),
       websocket::kMessageTooBig},
      {"long message over the call limit", Client::frame(websocket::kText, std::string(70000, ' ')),
       websocket::kMessageTooBig},
      {"fragments over the call limit",
       Client::frame(websocket::kText, std::string(4000, ' '), false) +
           Client::frame(websocket::kContinuation, std::string(97, ' ')),
       websocket::kMessageTooBig},
      {"the page closes", Client::frame(websocket::kClose, std::string("\x03\xe9", 2)), 1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = open();
    client->send_raw(c.bytes);
    auto closing = client->receive();
    ASSERT_EQ(closing.opcode, websocket::kClose);
    ASSERT_GE(closing.payload.size(), 2u);
    // The close payload begins with the status code as two bytes, high byte first.
    EXPECT_EQ((static_cast<unsigned char>(closing.payload[0]) << 8) | static_cast<unsigned char>(closing.payload[1]),
              c.code);
    EXPECT_TRUE(client->closed_by_server());
  }
  EXPECT_EQ(handled_, 0);
}

class BrowserDialogTest : public BrowserServerTest {
 protected:
  // This asks for the dialog that the call with this ticket wants the page to show.
  Json take(HttpClient& client, std::string_view ticket) {
    return json(client.exchange("POST", "/dialog", with_key(), Json{{"ticket", ticket}}.dump()));
  }
  // This reports the page's outcome for a ticket, as "value" or as "error".
  HttpAnswer answer(HttpClient& client, const Json& body) {
    return client.exchange("POST", "/dialog/answer", with_key(), body.dump());
  }
  // This uploads one picked file's bytes for a ticket. The count header says how many files the
  // dialog's answer will hold.
  HttpAnswer pick(HttpClient& client, std::string_view ticket, std::string_view name, std::string_view bytes,
                  std::string count = "1") {
    return client.exchange("POST", "/picked",
                           with_key({{"X-Vexo-Dialog", std::string(ticket)},
                                     {"X-Vexo-File-Name", std::string(name)},
                                     {"X-Vexo-File-Count", count}}),
                           bytes);
  }
};

TEST_F(BrowserDialogTest, AConfirmationAnswersWhatThePageReports) {
  HttpClient page(port_), desk(port_);
  // The confirm call stays unanswered until the page reports its answer, so it is only sent.
  send_call(page, {{"cmd", "plugin:dialog|confirm"}, {"args", {{"message", "Delete the finish?"}, {"ticket", "t-1"}}}});
  EXPECT_EQ(take(desk, "t-1"),
            (Json{{"ok", true}, {"value", {{"kind", "confirm"}, {"options", {{"message", "Delete the finish?"}}}}}}));
  // Handed out once only.
  EXPECT_EQ(take(desk, "t-1")["error"], "No dialog is waiting for this page");

  // An answer of the wrong type is refused with 404 and leaves the dialog pending, as the later
  // false shows.
  HttpAnswer wrong = answer(desk, {{"ticket", "t-1"}, {"value", "yes"}});
  EXPECT_EQ(wrong.status, 404);
  EXPECT_EQ(json(wrong)["error"], "A confirmation answers true or false");
  EXPECT_EQ(answer(desk, {{"ticket", "t-1"}, {"value", false}}).status, 200);
  EXPECT_EQ(page.receive().body, R"({"ok":true,"value":false})");
  // Once answered, the ticket is gone, and a second answer finds nothing.
  EXPECT_EQ(json(answer(desk, {{"ticket", "t-1"}, {"value", true}}))["error"], "No dialog is waiting for this answer");
}

TEST_F(BrowserDialogTest, ThePageMayAskForTheDialogBeforeItsCallArrives) {
  HttpClient page(port_), desk(port_);
  // The dialog request is sent before the call exists. The server holds it and answers once a call
  // with the same ticket arrives.
  desk.send(testing::http_request("POST", "/dialog", port_, with_key(), R"({"ticket":"early"})"));
  send_call(page, {{"cmd", "plugin:dialog|message"}, {"args", {{"message", "Saved"}, {"ticket", "early"}}}});
  EXPECT_EQ(json(desk.receive())["value"]["kind"], "message");
  EXPECT_EQ(answer(desk, {{"ticket", "early"}, {"value", nullptr}}).status, 200);
  EXPECT_EQ(page.receive().body, R"({"ok":true,"value":null})");
}

TEST_F(BrowserDialogTest, AFailureReportedByThePageRejectsTheCall) {
  HttpClient page(port_), desk(port_);
  send_call(page, {{"cmd", "plugin:dialog|ask"}, {"args", {{"message", "Go?"}, {"ticket", "t-err"}}}});
  ASSERT_TRUE(take(desk, "t-err")["ok"].get<bool>());
  // An "error" in the page's report rejects the waiting call with the same text.
  EXPECT_EQ(answer(desk, {{"ticket", "t-err"}, {"error", "The program answered 413"}}).status, 200);
  EXPECT_EQ(page.receive().body, R"({"ok":false,"error":"The program answered 413"})");
}

TEST_F(BrowserDialogTest, DialogsThatThePermissionsOrThePageCannotShowAreRefused) {
  HttpClient page(port_), desk(port_);
  // Granted to another window only.
  EXPECT_EQ(json(call(page, R"({"cmd":"plugin:dialog|save","args":{"ticket":"t-save"}})"))["error"],
            "Command plugin:dialog|save not allowed by ACL");
  EXPECT_EQ(take(desk, "t-save")["error"], "No dialog is waiting for this page");
  // A confirm without a ticket cannot be routed to the page, so the bridge refuses it.
  EXPECT_EQ(json(call(page, R"({"cmd":"plugin:dialog|confirm","args":{"message":"Sure?"}})"))["error"],
            "This dialog can only be shown by the page");
  EXPECT_EQ(pick(desk, "t-none", "a.csv", "x").status, 404);
}

TEST_F(BrowserDialogTest, APickedFileIsStoredAndReadableThroughTheFileBridge) {
  HttpClient page(port_), desk(port_);
  // The content starts with the UTF-8 byte-order mark. The read text below lacks it while the
  // stored file keeps it.
  const std::string content = "\xEF\xBB\xBFname,team\n\xC3\x85sa,ABC\n";
  send_call(page,
            {{"cmd", "plugin:dialog|open"},
             {"args", {{"filters", {{{"name", "Athletes"}, {"extensions", {"csv", "txt"}}}}}, {"ticket", "t-open"}}}});
  Json shown = take(desk, "t-open");
  EXPECT_EQ(shown["value"]["kind"], "open");
  EXPECT_EQ(shown["value"]["options"]["filters"][0]["extensions"], (Json{"csv", "txt"}));
  // The ticket is stripped from the options the page receives.
  EXPECT_FALSE(shown["value"]["options"].contains("ticket"));

  // The file name arrives percent-encoded with parent-directory steps. Only its last component,
  // decoded, is kept, giving "athletes list.csv".
  EXPECT_EQ(pick(desk, "t-open", "..%2F..%2Fathletes%20list.csv", content).status, 200);
  Json opened = json(page.receive());
  ASSERT_TRUE(opened["ok"].get<bool>()) << opened;
  std::filesystem::path path = opened["value"].get<std::string>();
  EXPECT_EQ(path.filename(), "athletes list.csv");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);

  // The picked file's stored path can be read through the file bridge.
  Json read = json(call(page, Json{{"cmd", "plugin:fs|read_text_file"}, {"args", {{"path", path.string()}}}}.dump()));
  EXPECT_EQ(read, (Json{{"ok", true}, {"value", "name,team\n\xC3\x85sa,ABC\n"}}));
  // A path beside the picked file, which was never picked, is not read.
  Json other = json(call(
      page, Json{{"cmd", "plugin:fs|read_text_file"}, {"args", {{"path", (path.parent_path() / "other.csv").string()}}}}
                .dump()));
  EXPECT_FALSE(other["ok"].get<bool>());
}

TEST_F(BrowserDialogTest, AMultipleOpenAnswersEveryPickedFileAndACancelledOneNull) {
  HttpClient page(port_), desk(port_);
  send_call(page, {{"cmd", "plugin:dialog|open"}, {"args", {{"multiple", true}, {"ticket", "t-many"}}}});
  ASSERT_TRUE(take(desk, "t-many")["ok"].get<bool>());
  // The first upload declares two files. An upload declaring three no longer matches and gets 404,
  // and the second matching upload completes the answer.
  EXPECT_EQ(pick(desk, "t-many", "a.csv", "1", "2").status, 200);
  EXPECT_EQ(pick(desk, "t-many", "b.csv", "2", "3").status, 404);
  EXPECT_EQ(pick(desk, "t-many", "a.csv", "2", "2").status, 200);
  Json many = json(page.receive());
  ASSERT_EQ(many["value"].size(), 2u);
  // Two picks with the same name still get different paths, each in its own folder.
  EXPECT_NE(many["value"][0], many["value"][1]);  // same name, own folders

  send_call(page, {{"cmd", "plugin:dialog|open"}, {"args", {{"ticket", "t-single"}}}});
  ASSERT_TRUE(take(desk, "t-single")["ok"].get<bool>());
  // A single open refuses an upload that declares two files.
  EXPECT_EQ(pick(desk, "t-single", "a.csv", "1", "2").status, 404);
  // A null value cancels the dialog, and the call answers null.
  EXPECT_EQ(answer(desk, {{"ticket", "t-single"}, {"value", nullptr}}).status, 200);
  EXPECT_EQ(page.receive().body, R"({"ok":true,"value":null})");
}

}  // namespace
}  // namespace vexo::platform
