/*
 * Turns the shared network state into the JSON object the interface reads, and gives locked access
 * to the manager's cells: current_state copies the state out under its read lock, and set_db_path
 * replaces the database path under its write lock.
 */
#include "src/network/network_manager.hpp"

namespace vexo::network {
namespace {

// An absent text becomes JSON null, so each key is present in the object even when unset.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

std::string_view to_string(NetworkMode mode) { return mode == NetworkMode::Host ? "host" : "workstation"; }

Json to_json(const NetworkState& state) {
  Json json = Json::object();
  json["mode"] = to_string(state.mode);
  json["connected"] = state.connected;
  json["host_address"] = optional_text(state.host_address);
  json["local_ip"] = optional_text(state.local_ip);
  return json;
}

asio::awaitable<NetworkState> NetworkManager::current_state() {
  auto guard = co_await state.read();
  co_return *guard;
}

asio::awaitable<void> NetworkManager::set_db_path(std::filesystem::path path) {
  auto guard = co_await db_path.write();
  *guard = std::move(path);
}

}  // namespace vexo::network
