#pragma once

#include <cstdint>

namespace vexo::network {

// The ports on which host servers of this process accept, so that a taken port can be told apart:
// this process's own running server, or any other listener (another copy of this program among
// them, whose file the workstations would then write into).
class ServedPort {
 public:
  // Counts `port` as served until this is destroyed.
  explicit ServedPort(std::uint16_t port);
  ServedPort(ServedPort&& other) noexcept;
  ServedPort(const ServedPort&) = delete;
  ServedPort& operator=(const ServedPort&) = delete;
  ServedPort& operator=(ServedPort&&) = delete;
  ~ServedPort();

  // Whether a host server of this process accepts on `port` now.
  static bool served(std::uint16_t port);

 private:
  std::uint16_t port_;
  bool held_ = true;
};

}  // namespace vexo::network
