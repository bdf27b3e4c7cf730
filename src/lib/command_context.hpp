#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/runtime/runtime.hpp"
#include "platform/shell/command_args.hpp"
#include "src/network/network_manager.hpp"

namespace vexo {

// What a running command works with: its arguments, the shared network state and the runtime.
// Lives in the command's task for the whole call; the arguments are read through `args()`.
class CommandContext {
 public:
  CommandContext(std::string_view command, platform::Json args, std::shared_ptr<network::NetworkManager> manager,
                 platform::Runtime& runtime)
      : json_(std::move(args)), args_(command, json_), manager_(std::move(manager)), runtime_(runtime) {}
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  const platform::CommandArgs& args() const { return args_; }
  network::NetworkManager& manager() const { return *manager_; }
  platform::Runtime& runtime() const { return runtime_; }

 private:
  platform::Json json_;
  platform::CommandArgs args_;  // refers to json_
  std::shared_ptr<network::NetworkManager> manager_;
  platform::Runtime& runtime_;
};

}  // namespace vexo
