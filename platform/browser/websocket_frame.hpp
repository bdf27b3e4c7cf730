#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::platform::websocket {

enum Opcode : std::uint8_t { kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA };

// Close codes the server sends.
inline constexpr std::uint16_t kNormalClosure = 1000;
inline constexpr std::uint16_t kProtocolError = 1002;
inline constexpr std::uint16_t kUnsupportedData = 1003;
inline constexpr std::uint16_t kMessageTooBig = 1009;

// The Sec-WebSocket-Accept value that answers a client's Sec-WebSocket-Key.
std::string accept_value(std::string_view client_key);

struct FrameHead {
  bool fin = false;
  std::uint8_t opcode = 0;
  bool masked = false;
  std::uint64_t length = 0;
  std::array<std::uint8_t, 4> mask{};
  std::size_t size = 0;  // bytes of the head itself
  // Why the frame breaks the protocol (reserved bits, an unknown opcode, a control frame that is
  // fragmented or too long, an unmasked client frame); nothing when it is sound.
  std::optional<std::string> fault;
};

// The head of the frame at the start of `bytes`, or nothing while more bytes are needed.
std::optional<FrameHead> read_head(std::string_view bytes);

// Unmasks a client frame's payload in place.
void unmask(std::string& payload, const std::array<std::uint8_t, 4>& mask);

// One unfragmented, unmasked frame as the server sends it.
std::string frame(Opcode opcode, std::string_view payload);
std::string close_frame(std::uint16_t code, std::string_view reason = {});

}  // namespace vexo::platform::websocket
