/*
 * Tests the browser frontend against a CallRouter whose handler resolves every call with "pong"
 * and returns true. The fixture owns the runtime, grants, bridges and states the router refers to,
 * so they live as long as it does. One test starts the frontend on a port the system picks, reads
 * the address line it prints, posts an invoke request carrying the key header and checks the JSON
 * reply, then ends the serving loop with SIGTERM. The other checks the error text when the port is
 * already bound.
 */
#include "platform/browser/browser_frontend.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "platform/browser/percent_encoding.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/shell/invocation_key.hpp"
#include "tests/native/browser/http_client.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::platform {
namespace {

class BrowserFrontendTest : public ::testing::Test {
 protected:
  testing::TempConfigHome home_;
  Runtime runtime_{1, 1};
  AppConfig config_;
  StateRegistry states_;
  std::vector<std::unique_ptr<Bridge>> bridges_;
  std::vector<Grant> grants_;
  std::string key_ = new_invocation_key();
  // Members are initialised in declaration order, so key_ and everything the router refers to
  // exist before it is built.
  CallRouter router_{key_,
                     grants_,
                     bridges_,
                     states_,
                     [](Invocation& call) {
                       call.reply.resolve("pong");
                       return true;
                     },
                     runtime_};
};

TEST_F(BrowserFrontendTest, PrintsOneAddressLineWithTheKeyThenServesUntilTerminated) {
  // Port 0 lets the system pick a free port, read back from the printed line.
  auto frontend = make_browser_frontend(0);
  std::string script = frontend->invoke_script(key_);
  // The script must not contain the key; the key reaches the page only through the fragment of the
  // printed address.
  EXPECT_EQ(script.find(key_), std::string::npos);

  ::testing::internal::CaptureStdout();
  frontend->start(config_, router_, script);
  std::string printed = ::testing::internal::GetCapturedStdout();
  std::smatch line;
  // The key is percent-encoded in the fragment, hence the unreserved characters and % allowed in
  // its pattern.
  ASSERT_TRUE(std::regex_match(printed, line, std::regex(R"(http://127\.0\.0\.1:(\d+)/#key=([A-Za-z0-9%._~-]+)\n)")))
      << printed;
  auto port = static_cast<std::uint16_t>(std::stoi(line[1]));
  EXPECT_EQ(percent_decode(line[2].str()), key_);

  // run serves until the process gets SIGTERM, so it runs on its own thread while the client talks
  // to it.
  std::thread loop([&] { frontend->run(); });
  {
    testing::HttpClient client(port);
    auto answer = client.exchange("POST", "/invoke", {{"X-Vexo-Key", key_}}, R"({"cmd":"ping"})");
    EXPECT_EQ(answer.body, R"({"ok":true,"value":"pong"})");
  }
  // Another loopback address reaches nothing: the server is bound to 127.0.0.1 alone.
  {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    std::error_code ec;
    socket.connect({asio::ip::make_address_v4("127.0.0.2"), port}, ec);
    EXPECT_TRUE(ec);
  }
  ::kill(::getpid(), SIGTERM);
  // The join returns only once run has ended after the SIGTERM sent above.
  loop.join();
}

TEST_F(BrowserFrontendTest, FailsToStartWithTheReasonWhenThePortIsTaken) {
  asio::io_context io;
  // Binding port 0 takes a free port and holds it for the whole test, so the frontend's listen on
  // it fails.
  asio::ip::tcp::acceptor taken(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  auto port = taken.local_endpoint().port();
  auto frontend = make_browser_frontend(port);
  try {
    frontend->start(config_, router_, frontend->invoke_script(key_));
    FAIL() << "started on a port that is taken";
  } catch (const std::exception& e) {
    // The message gives the address and port and then the system's reason.
    EXPECT_EQ(std::string(e.what()), "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  }
}

}  // namespace
}  // namespace vexo::platform
