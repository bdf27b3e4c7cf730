#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::network {

inline constexpr std::uint16_t DISCOVERY_PORT = 5900;
inline constexpr std::chrono::milliseconds PROBE_TIMEOUT{200};
inline constexpr std::size_t MAX_DISCOVERED_HOSTS = 10;
inline constexpr std::array<std::string_view, 5> COMMON_SUBNETS{"192.168.1", "192.168.0", "192.168.3", "10.0.0",
                                                                "172.16.0"};
inline constexpr std::array<std::string_view, 4> IPV6_FALLBACK_SUBNETS{"192.168.1", "192.168.0", "10.0.0", "172.16.0"};

// Set to a comma-separated list of loopback subnets ("127.0.0,127.1.2"), discovery scans exactly
// those, in order, and neither learns the local address nor touches the network: what tests and
// benchmarks use. Entries outside 127.0.0.0/8 are ignored (and logged), so the variable can never
// point a scan at a real network; set but empty, nothing is scanned.
inline constexpr const char* DISCOVERY_SUBNETS_VARIABLE = "VEXO_DISCOVERY_SUBNETS";

// The subnets to scan for a detected local address (nullopt: detection failed), with the log line
// of that choice: the address's /24 subnet, or the fallback lists.
std::vector<std::string> choose_subnets(const std::optional<std::string>& local_ip);

// {} → the addresses that accepted a TCP connection on port 5900, in the order found: host
// numbers 1 to 254 of each subnet, one probe at a time, stopping at 10 hosts or after the first
// subnet with an answer. Never fails.
asio::awaitable<Json> discover_hosts(CommandContext& context);

}  // namespace vexo::network
