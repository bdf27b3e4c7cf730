/*
 * Serves the app to a local browser over HTTP. A single-threaded io_context is shared by the
 * server and the dialog desk. invoke_script records the key, start builds the server, listens and
 * prints the address with that key in the fragment, and run blocks on the io_context until a
 * termination signal stops it.
 */
#include "platform/browser/browser_frontend.hpp"

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <asio/signal_set.hpp>
#include <fmt/format.h>

#include "platform/browser/browser_server.hpp"
#include "platform/browser/dialog_desk.hpp"
#include "platform/browser/page_script.hpp"
#include "platform/browser/page_services.hpp"
#include "platform/browser/percent_encoding.hpp"

namespace vexo::platform {
namespace {

class BrowserFrontend final : public Frontend {
 public:
  // The io_context gets concurrency hint 1. Member order puts io_ before desk_, and desk_ before
  // dialogs_, which each constructor relies on.
  explicit BrowserFrontend(std::uint16_t port)
      : port_(port), io_(std::make_shared<asio::io_context>(1)), desk_(io_->get_executor()), dialogs_(desk_) {}

  DialogService& dialogs() override { return dialogs_; }
  LinkOpener& links() override { return links_; }
  // The key stays out of the script: the page takes it from the address printed at start.
  std::string invoke_script(const std::string& key) const override {
    // key_ is mutable so this const override can keep the key for start to print.
    key_ = key;
    return browser_invoke_script();
  }

  void start(const AppConfig& config, const CallRouter& router, std::string page_script) override {
    server_ =
        std::make_unique<BrowserServer>(io_, config.assets, router, config.window.label, std::move(page_script), desk_);
    std::uint16_t port = 0;
    try {
      // listen returns the port actually bound, which for port 0 is the one the system chose.
      port = server_->listen(port_);
    } catch (const std::system_error& e) {
      throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1:{}: {}", port_, e.code().message()));
    }
    // The flush makes the line visible at once to a process reading standard output through a
    // pipe.
    std::printf("http://127.0.0.1:%u/#key=%s\n", static_cast<unsigned>(port), percent_encode(key_).c_str());
    std::fflush(stdout);
  }

  // Serves until SIGINT, SIGTERM or SIGHUP, then returns so that the program closes its databases and
  // removes the picked files.
  void run() override {
    asio::signal_set signals(*io_, SIGINT, SIGTERM, SIGHUP);
    // Closing the server and stopping the io_context makes io_->run() return, whatever the signal
    // was.
    signals.async_wait([this](const std::error_code&, int) {
      server_->close();
      io_->stop();
    });
    io_->run();
  }

 private:
  std::uint16_t port_;
  std::shared_ptr<asio::io_context> io_;
  DialogDesk desk_;
  PageDialogs dialogs_;
  PageLinks links_;
  std::unique_ptr<BrowserServer> server_;
  mutable std::string key_;
};

}  // namespace

std::unique_ptr<Frontend> make_browser_frontend(std::uint16_t port) { return std::make_unique<BrowserFrontend>(port); }

}  // namespace vexo::platform
