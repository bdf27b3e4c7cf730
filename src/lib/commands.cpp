#include "src/lib/commands.hpp"

#include <exception>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "src/lib/command_context.hpp"
#include "src/database_proxy/execute_host_query.hpp"
#include "src/database_proxy/proxy_query.hpp"
#include "src/network/discovery.hpp"
#include "src/network/host_server.hpp"
#include "src/network/network_commands.hpp"
#include "src/network/workstation.hpp"

namespace vexo {
namespace {

using platform::Json;

// One entry per command: its exact name and its handler. A handler is a coroutine
//   asio::awaitable<Json> handler(CommandContext&)
// that first reads its arguments from context.args() in the command's own order, then does its
// work and co_returns the answer (null for commands that answer nothing). Its failures are thrown
// (platform::CommandError or any std::exception) and become the call's rejection text.
struct Command {
  std::string_view name;
  asio::awaitable<Json> (*handler)(CommandContext&);
};

constexpr Command COMMANDS[] = {
    {"start_as_host", network::start_as_host},
    {"discover_hosts", network::discover_hosts},
    {"connect_to_host", network::connect_to_host},
    {"set_network_mode", network::set_network_mode},
    {"get_network_status", network::get_network_status},
    {"execute_host_query", database_proxy::execute_host_query},
    {"proxy_query_to_host", database_proxy::proxy_query_to_host},
};

asio::awaitable<void> run_command(Command command, Json args, std::shared_ptr<network::NetworkManager> manager,
                                  platform::Runtime& runtime, platform::Reply reply) {
  auto outcome = platform::Outcome::value(nullptr);
  try {
    CommandContext context(command.name, std::move(args), std::move(manager), runtime);
    outcome = platform::Outcome::value(co_await command.handler(context));
  } catch (const std::exception& e) {
    outcome = platform::Outcome::error(e.what());
  }
  reply.send(std::move(outcome));
}

}  // namespace

bool dispatch_command(platform::Invocation& call) {
  for (const Command& command : COMMANDS) {
    if (command.name != call.name) continue;
    auto manager = call.state<network::NetworkManager>();
    if (!manager) {
      call.reply.reject(
          fmt::format("state not managed for command `{}`: the network state was never registered", command.name));
      return true;
    }
    call.runtime->spawn(
        run_command(command, std::move(call.args), std::move(manager), *call.runtime, std::move(call.reply)));
    return true;
  }
  return false;
}

}  // namespace vexo
