/*
 * Opens an outgoing TCP connection from an address text under a time limit. dial puts a deadline
 * around connect_any, which parses the text with split. A literal address is used directly; a name
 * goes to resolve_on_pool, which runs the blocking resolve on the runtime's blocking pool and
 * returns its answer through a one-slot channel. Each endpoint is then tried in order. Every
 * failure comes back as error text inside a Dialed, never as an exception.
 */
#include "src/network/dial.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <vector>

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>

#include "platform/runtime/deadline.hpp"
#include "src/network/os_error.hpp"

namespace vexo::network {
namespace {

using asio::ip::tcp;

struct Resolved {
  std::vector<tcp::endpoint> endpoints;
  std::string error;
};

using ResolveChannel = asio::experimental::concurrent_channel<void(asio::error_code, Resolved)>;

// The operating system's resolver; blocks its thread.
Resolved resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // The port is passed as a decimal service string, so the resolver sets it in every address it
  // returns.
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    // EAI_SYSTEM means the reason is in errno, not in the resolver's own code.
    const char* reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
    return {{}, fmt::format("failed to lookup address information: {}", reason)};
  }
  Resolved resolved;
  for (addrinfo* entry = list; entry; entry = entry->ai_next) {
    // Only IPv4 and IPv6 entries can become TCP endpoints; others are skipped, and a list left
    // empty becomes an error below.
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    tcp::endpoint endpoint;
    // The raw sockaddr is copied into the endpoint's storage and the length is set to match, which
    // covers both address families.
    std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
    endpoint.resize(entry->ai_addrlen);
    resolved.endpoints.push_back(endpoint);
  }
  freeaddrinfo(list);
  if (resolved.endpoints.empty()) resolved.error = "could not resolve to any address";
  return resolved;
}

// The resolver cannot be interrupted, so it answers through a channel that a timed-out caller
// can stop waiting on; its late answer is then dropped.
asio::awaitable<Resolved> resolve_on_pool(platform::Runtime& runtime, std::string host, std::uint16_t port) {
  // With capacity 1, the pool thread's try_send succeeds even when no one is waiting any more. The
  // shared_ptr captured by the task keeps the channel alive after a timed-out caller has gone.
  auto channel = std::make_shared<ResolveChannel>(co_await asio::this_coro::executor, 1);
  asio::post(runtime.blocking_pool(),
             [channel, host = std::move(host), port] { channel->try_send(asio::error_code{}, resolve(host, port)); });
  auto [error, resolved] = co_await channel->async_receive(platform::kAsTuple);
  if (error) co_return Resolved{{}, describe_error(error)};
  co_return resolved;
}

struct Target {
  std::string host;  // without the brackets of an IPv6 literal
  std::optional<asio::ip::address> literal;
  std::uint16_t port = 0;
};

std::optional<Target> split(std::string_view address, std::string& error) {
  // The text is split at the last ':' so that the colons inside a bracketed IPv6 literal stay in
  // the host.
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    error = "invalid socket address";
    return std::nullopt;
  }
  Target target;
  std::string_view port = address.substr(colon + 1);
  // from_chars into a uint16_t refuses values above 65535. '70000' gives result_out_of_range, 'x1'
  // parses no digits and '5900x' leaves a trailing byte; each yields 'invalid port value'.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), target.port);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size()) {
    error = "invalid port value";
    return std::nullopt;
  }
  std::string_view host = address.substr(0, colon);
  bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  target.host = std::string(host);
  asio::error_code parse_error;
  if (bracketed) {
    auto v6 = asio::ip::make_address_v6(target.host, parse_error);
    if (!parse_error) target.literal = v6;
  } else {
    auto v4 = asio::ip::make_address_v4(target.host, parse_error);
    if (!parse_error) target.literal = v4;
  }
  return target;
}

asio::awaitable<Dialed> connect_any(platform::Runtime& runtime, const std::string& address) {
  Dialed dialed;
  auto target = split(address, dialed.error);
  if (!target) co_return dialed;

  std::vector<tcp::endpoint> endpoints;
  if (target->literal) {
    endpoints.emplace_back(*target->literal, target->port);
  } else {
    Resolved resolved = co_await resolve_on_pool(runtime, target->host, target->port);
    if (resolved.endpoints.empty()) co_return Dialed{std::nullopt, std::move(resolved.error)};
    endpoints = std::move(resolved.endpoints);
  }
  auto executor = co_await asio::this_coro::executor;
  for (const tcp::endpoint& endpoint : endpoints) {
    // A fresh socket is made for each endpoint; the first that connects is returned, and the
    // endpoints after it are never tried.
    tcp::socket socket(executor);
    auto [error] = co_await socket.async_connect(endpoint, platform::kAsTuple);
    if (!error) {
      std::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);  // one short request line, sent at once
      co_return Dialed{std::move(socket), {}};
    }
    dialed.error = describe_error(error);
  }
  co_return dialed;
}

}  // namespace

asio::awaitable<Dialed> dial(platform::Runtime& runtime, std::string address, std::chrono::milliseconds limit) {
  // within yields nullopt when the limit passes first; with CONNECT_TIMEOUT the text reads
  // 'connection attempt timed out after 5000 ms'.
  auto dialed = co_await platform::within(connect_any(runtime, address), limit);
  if (dialed) co_return std::move(*dialed);
  co_return Dialed{std::nullopt, fmt::format("connection attempt timed out after {} ms", limit.count())};
}

}  // namespace vexo::network
