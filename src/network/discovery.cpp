#include "src/network/discovery.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fmt/format.h>

#include <asio/ip/tcp.hpp>

#include "src/network/deadline.hpp"
#include "src/network/diagnostics.hpp"

namespace vexo::network {
namespace {

using asio::ip::tcp;

// Any routable address outside the local network: connecting a UDP socket to it only picks the
// route (and with it the local address); no packet is sent.
constexpr const char* LOCAL_ROUTE_PROBE = "8.8.8.8";
constexpr std::uint16_t LOCAL_ROUTE_PROBE_PORT = 80;

void log(std::string_view text) { diagnostic(fmt::format("[vexo-network] {}", text)); }

std::optional<std::string> detect_local_ip() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  sockaddr_in probe{};
  probe.sin_family = AF_INET;
  probe.sin_port = htons(LOCAL_ROUTE_PROBE_PORT);
  ::inet_pton(AF_INET, LOCAL_ROUTE_PROBE, &probe.sin_addr);
  sockaddr_in local{};
  socklen_t length = sizeof local;
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
            ::connect(fd, reinterpret_cast<sockaddr*>(&probe), sizeof probe) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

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
    std::string_view entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    while (entry.starts_with(' ')) entry.remove_prefix(1);
    while (entry.ends_with(' ')) entry.remove_suffix(1);
    if (entry.empty()) continue;
    if (is_loopback_subnet(entry)) subnets.emplace_back(entry);
    else log(fmt::format("Ignoring discovery subnet {}: {} takes loopback subnets only", entry, DISCOVERY_SUBNETS_VARIABLE));
  }
  return subnets;
}

std::vector<std::string> subnets_to_scan() {
  // Set but empty is a list of no subnets, never a licence to scan the real network.
  if (const char* list = std::getenv(DISCOVERY_SUBNETS_VARIABLE)) {
    log(fmt::format("Scanning the subnets given in {}: {}", DISCOVERY_SUBNETS_VARIABLE, list));
    return override_subnets(list);
  }
  return choose_subnets(detect_local_ip());
}

// Only the handshake: the connection is closed at once, nothing read or written.
asio::awaitable<bool> answers(const tcp::endpoint& target) {
  tcp::socket socket(co_await asio::this_coro::executor);
  auto outcome = co_await within(socket.async_connect(target, kAsTuple), PROBE_TIMEOUT);
  co_return outcome && !std::get<0>(*outcome);
}

asio::awaitable<std::vector<std::string>> scan(std::vector<std::string> subnets) {
  std::vector<std::string> found;
  for (const std::string& subnet : subnets) {
    log(fmt::format("Scanning {}.* subnet", subnet));
    for (int n = 1; n <= 254; ++n) {
      std::string address = fmt::format("{}.{}", subnet, n);
      asio::error_code invalid;
      auto ip = asio::ip::make_address_v4(address, invalid);
      if (invalid || !co_await answers(tcp::endpoint(ip, DISCOVERY_PORT))) continue;
      log(fmt::format("Found host at {}", address));
      found.push_back(std::move(address));
      if (found.size() == MAX_DISCOVERED_HOSTS) {
        log(fmt::format("Found {} hosts, stopping scan", found.size()));
        co_return found;
      }
    }
    if (!found.empty()) {
      log(fmt::format("Found {} host(s) in {}.*, stopping scan", found.size(), subnet));
      co_return found;
    }
  }
  log("No hosts found on any subnet");
  co_return found;
}

}  // namespace

std::vector<std::string> choose_subnets(const std::optional<std::string>& local_ip) {
  if (!local_ip) {
    log("Could not detect local IP, scanning common subnets");
    return {COMMON_SUBNETS.begin(), COMMON_SUBNETS.end()};
  }
  log(fmt::format("Detected local IP: {}", *local_ip));
  auto dot = local_ip->rfind('.');
  if (dot == std::string::npos) return {IPV6_FALLBACK_SUBNETS.begin(), IPV6_FALLBACK_SUBNETS.end()};
  return {local_ip->substr(0, dot)};
}

asio::awaitable<Json> discover_hosts(CommandContext&) {
  log("Starting host discovery scan...");
  std::vector<std::string> found = co_await on_strand(scan(subnets_to_scan()));
  co_return Json(found);
}

}  // namespace vexo::network
