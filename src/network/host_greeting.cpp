/*
 * Builds the host's welcome line once, on first use: a compact JSON object with the welcome
 * message and status "connected", ended by a line feed.
 */
#include "src/network/host_greeting.hpp"

#include "src/database_proxy/compact_json.hpp"
#include "src/network/host_server.hpp"

namespace vexo::network {

const std::string& host_welcome_line() {
  static const std::string line = [] {
    Json welcome = Json::object();
    welcome["message"] = HOST_WELCOME_MESSAGE;
    welcome["status"] = "connected";
    return database_proxy::write_compact_json(welcome) + "\n";
  }();
  return line;
}

}  // namespace vexo::network
