#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "platform/runtime/rw_lock.hpp"
#include "platform/shell/reply.hpp"

namespace vexo::network {

using platform::Json;

enum class NetworkMode { Host, Workstation };

// "host" or "workstation", as the interface reads it.
std::string_view to_string(NetworkMode mode);

struct NetworkState {
  NetworkMode mode = NetworkMode::Host;
  bool connected = false;
  std::optional<std::string> host_address;
  std::optional<std::string> local_ip;  // nothing sets it; always answered as null
};

// {"mode":…,"connected":…,"host_address":…,"local_ip":…}, in that order.
Json to_json(const NetworkState& state);

// The host server's accept task, kept referenced while it runs (defined by the host server).
struct ServerTask;

// The one piece of state native commands share. Each cell has its own lock; no operation holds
// two at once, and none holds one across network traffic or file access.
class NetworkManager {
 public:
  platform::AsyncRwLock<NetworkState> state{NetworkState{}};
  platform::AsyncRwLock<std::shared_ptr<ServerTask>> server_task{nullptr};
  platform::AsyncRwLock<std::optional<std::filesystem::path>> db_path{std::nullopt};

  // A copy taken under the read lock, for work that must not hold it.
  asio::awaitable<NetworkState> current_state();
  asio::awaitable<void> set_db_path(std::filesystem::path path);
};

}  // namespace vexo::network
