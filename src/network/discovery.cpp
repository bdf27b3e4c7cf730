/*
 * Finds hosts on the local network by trying TCP connections on DISCOVERY_PORT. discover_hosts
 * gets its subnets from subnets_to_scan. That function either reads a loopback-only list from the
 * environment or detects the local IPv4 address and lets choose_subnets derive a /24 or a fallback
 * list. scan then probes each address through answers, one at a time under PROBE_TIMEOUT, and
 * reports each step through network_log.
 */
#include "src/network/discovery.hpp"

#include <charconv>
#include <cstdlib>
#include <fmt/format.h>

#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/this_coro.hpp>

#include "platform/runtime/deadline.hpp"
#include "src/network/diagnostics.hpp"

namespace vexo::network {
namespace {

using asio::ip::tcp;

// Any routable address outside the local network: connecting a UDP socket to it only picks the
// route (and with it the local address); no packet is sent.
constexpr const char* LOCAL_ROUTE_PROBE = "8.8.8.8";
constexpr std::uint16_t LOCAL_ROUTE_PROBE_PORT = 80;

// The socket is closed when it goes out of scope, whichever step fails.
std::optional<std::string> detect_local_ip(const asio::any_io_executor& executor) {
  // Any failure to open, connect or read the local endpoint returns nullopt, which choose_subnets
  // turns into the common subnet list.
  asio::ip::udp::socket socket(executor);
  std::error_code error;
  socket.open(asio::ip::udp::v4(), error);
  if (!error) socket.connect({asio::ip::make_address_v4(LOCAL_ROUTE_PROBE), LOCAL_ROUTE_PROBE_PORT}, error);
  if (error) return std::nullopt;
  auto local = socket.local_endpoint(error);
  if (error) return std::nullopt;
  return local.address().to_string();
}

// A decimal value from 0 to 255 must fill the whole part: '255' passes, while '256', '', '1a' and
// '-1' fail.
bool is_octet(std::string_view part) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  return !part.empty() && ec == std::errc() && end == part.data() + part.size() && value <= 255;
}

bool is_loopback_subnet(std::string_view subnet) {
  if (!subnet.starts_with("127.")) return false;
  std::string_view rest = subnet.substr(4);
  auto dot = rest.find('.');
  return dot != std::string_view::npos && is_octet(rest.substr(0, dot)) && is_octet(rest.substr(dot + 1));
}

std::vector<std::string> override_subnets(std::string_view list) {
  std::vector<std::string> subnets;
  while (!list.empty()) {
    auto comma = list.find(',');
    // With no comma, substr takes the rest, so the last entry needs no trailing comma. Spaces
    // around an entry are trimmed, and empty entries, as in '127.0.0,,127.0.1', are skipped.
    std::string_view entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    while (entry.starts_with(' ')) entry.remove_prefix(1);
    while (entry.ends_with(' ')) entry.remove_suffix(1);
    if (entry.empty()) continue;
    if (is_loopback_subnet(entry)) subnets.emplace_back(entry);
    else
      network_log(fmt::format("Ignoring discovery subnet {}: {} takes loopback subnets only", entry,
                              DISCOVERY_SUBNETS_VARIABLE));
  }
  return subnets;
}

std::vector<std::string> subnets_to_scan(const asio::any_io_executor& executor) {
  // Set but empty is a list of no subnets, never a licence to scan the real network.
  if (const char* list = std::getenv(DISCOVERY_SUBNETS_VARIABLE)) {
    network_log(fmt::format("Scanning the subnets given in {}: {}", DISCOVERY_SUBNETS_VARIABLE, list));
    return override_subnets(list);
  }
  return choose_subnets(detect_local_ip(executor));
}

// Only the handshake: the connection is closed at once, nothing read or written.
asio::awaitable<bool> answers(const tcp::endpoint& target) {
  tcp::socket socket(co_await asio::this_coro::executor);
  // A refused connection, any other error, or no handshake within PROBE_TIMEOUT all count as no
  // host.
  auto outcome = co_await platform::within(socket.async_connect(target, platform::kAsTuple), PROBE_TIMEOUT);
  co_return outcome && !std::get<0>(*outcome);
}

asio::awaitable<std::vector<std::string>> scan(std::vector<std::string> subnets) {
  std::vector<std::string> found;
  for (const std::string& subnet : subnets) {
    network_log(fmt::format("Scanning {}.* subnet", subnet));
    // Host numbers 0 and 255 are never probed. Probes run one after another, so a subnet where
    // nothing answers can take up to 254 × 200 ms ≈ 50.8 s.
    for (int n = 1; n <= 254; ++n) {
      std::string address = fmt::format("{}.{}", subnet, n);
      asio::error_code invalid;
      // If the subnet and host number do not form a valid IPv4 address, that address is skipped
      // and the scan goes on.
      auto ip = asio::ip::make_address_v4(address, invalid);
      if (invalid || !co_await answers(tcp::endpoint(ip, DISCOVERY_PORT))) continue;
      network_log(fmt::format("Found host at {}", address));
      found.push_back(std::move(address));
      if (found.size() == MAX_DISCOVERED_HOSTS) {
        network_log(fmt::format("Found {} hosts, stopping scan", found.size()));
        co_return found;
      }
    }
    if (!found.empty()) {
      network_log(fmt::format("Found {} host(s) in {}.*, stopping scan", found.size(), subnet));
      co_return found;
    }
  }
  network_log("No hosts found on any subnet");
  co_return found;
}

}  // namespace

std::vector<std::string> choose_subnets(const std::optional<std::string>& local_ip) {
  if (!local_ip) {
    network_log("Could not detect local IP, scanning common subnets");
    return {COMMON_SUBNETS.begin(), COMMON_SUBNETS.end()};
  }
  network_log(fmt::format("Detected local IP: {}", *local_ip));
  auto dot = local_ip->rfind('.');
  if (dot == std::string::npos) return {IPV6_FALLBACK_SUBNETS.begin(), IPV6_FALLBACK_SUBNETS.end()};
  return {local_ip->substr(0, dot)};
}

asio::awaitable<Json> discover_hosts(CommandContext&) {
  network_log("Starting host discovery scan...");
  auto subnets = subnets_to_scan(co_await asio::this_coro::executor);
  // The subnets are chosen on the command's own executor; only the scan itself is awaited through
  // platform::on_strand.
  std::vector<std::string> found = co_await platform::on_strand(scan(std::move(subnets)));
  // The found addresses become a JSON array of strings, which is empty when nothing answered.
  co_return Json(found);
}

}  // namespace vexo::network
