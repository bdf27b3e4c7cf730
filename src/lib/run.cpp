/*
 * Starts the program in a fixed order: parse the command line, raise the descriptor limit, pick a
 * browser or desktop frontend, then register the bridges, the shared NetworkManager and the
 * command dispatcher on the Shell. The Shell is then built from the configuration and run. Every
 * start-up failure goes through die, so the process aborts instead of returning.
 */
#include "src/lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridges/bridges.hpp"
#include "platform/browser/browser_frontend.hpp"
#include "platform/shell/shell.hpp"
#include "platform/webview_gtk/desktop_frontend.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/program_config.hpp"
#include "src/network/descriptor_limit.hpp"
#include "src/network/network_manager.hpp"

namespace vexo {
namespace {

constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;

// Start-up failures end the process at once, with no unwinding and no exit code of its own.
[[noreturn]] void die(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

struct Options {
  bool serve = false;
  std::uint16_t port = 0;
};

Options parse_options(int argc, char** argv) {
  Options options;
  // Arguments are read left to right; '--port' takes the next argument, so a '--port' given last
  // falls to the unknown-argument branch and ends the process.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--serve") {
      options.serve = true;
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      // strtoul stops at the first non-digit, so '5900x' leaves end at 'x'. '70000' is above
      // 65535. Both die with 'invalid port'.
      unsigned long port = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || port > 65535) die(fmt::format("invalid port: {}", argv[i]));
      options.port = static_cast<std::uint16_t>(port);
    } else {
      die(fmt::format("unknown argument: {}\nusage: vexo [--serve [--port N]]", arg));
    }
  }
  return options;
}

// Assembles the configuration on a thread of its own with an 8 MiB stack while the caller waits,
// so that building it never depends on the stack the main thread was started with.
platform::AppConfig assemble_config() {
  // Work lives on the caller's stack; pthread_join finishes before it leaves scope, so the
  // thread's pointer to it stays valid.
  struct Work {
    std::optional<platform::AppConfig> config;
    std::string failure;
  } work;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK_SIZE);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    auto* w = static_cast<Work*>(arg);
    try {
      w->config = make_app_config();
    } catch (const std::exception& e) {
      w->failure = e.what();
    }
    return nullptr;
  };
  // pthread_create returns its error number instead of setting errno, which is why strerror is
  // given rc.
  int rc = pthread_create(&thread, &attr, body, &work);
  pthread_attr_destroy(&attr);
  if (rc != 0) die(fmt::format("unable to create thread with 8MiB stack: {} (os error {})", std::strerror(rc), rc));
  pthread_setname_np(thread, "vexo-config");
  pthread_join(thread, nullptr);
  // An empty config means make_app_config threw a std::exception, and that exception's text
  // becomes the abort message.
  if (!work.config) die(work.failure);
  return std::move(*work.config);
}

}  // namespace

void run(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  network::raise_descriptor_limit();

  auto manager = std::make_shared<network::NetworkManager>();

  std::unique_ptr<platform::Frontend> frontend;
  if (options.serve) frontend = platform::make_browser_frontend(options.port);
  else frontend = platform::make_desktop_frontend();
  platform::Shell shell(std::move(frontend));

  shell.register_bridge(platform::make_sql_bridge());
  shell.register_bridge(platform::make_link_bridge());
  shell.register_bridge(platform::make_dialog_bridge());
  shell.register_bridge(platform::make_fs_bridge());
  // dispatch_command fetches this same shared_ptr through call.state; without this registration
  // every command is rejected with 'state not managed'.
  shell.manage(manager);
  shell.set_command_handler(dispatch_command);

  platform::AppConfig config = assemble_config();

  try {
    shell.build(std::move(config));
  } catch (const std::exception& e) {
    die(fmt::format("error while running VEXO application: {}", e.what()));
  }
  // Blocks in the shell's loop; run returns only after it does.
  shell.run();
}

}  // namespace vexo
