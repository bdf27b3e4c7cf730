/*
 * A process-wide multiset of ports, guarded by one mutex, counts the live ServedPort holders:
 * construction adds one count, destroying a still-held object removes one, and served tests
 * membership.
 */
#include "src/network/served_ports.hpp"

#include <mutex>
#include <set>

namespace vexo::network {
namespace {

struct Served {
  std::mutex mutex;
  std::multiset<std::uint16_t> ports;
};

Served& served_ports() {
  static Served served;
  return served;
}

}  // namespace

ServedPort::ServedPort(std::uint16_t port) : port_(port) {
  std::lock_guard lock(served_ports().mutex);
  served_ports().ports.insert(port_);
}

// The moved-from object stops holding, so only the new object releases the count.
ServedPort::ServedPort(ServedPort&& other) noexcept : port_(other.port_) { other.held_ = false; }

ServedPort::~ServedPort() {
  if (!held_) return;
  std::lock_guard lock(served_ports().mutex);
  // find then erase removes a single copy, so a port counted twice stays served until both holders
  // are gone.
  served_ports().ports.erase(served_ports().ports.find(port_));
}

bool ServedPort::served(std::uint16_t port) {
  std::lock_guard lock(served_ports().mutex);
  return served_ports().ports.contains(port);
}

}  // namespace vexo::network
