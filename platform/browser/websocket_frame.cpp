/*
 * Handles the server side of WebSocket framing. accept_value answers the handshake key, read_head
 * decodes and checks an incoming frame head, and unmask decodes the client payload that follows
 * it. frame and close_frame build unmasked, unfragmented frames to send.
 */
#include "platform/browser/websocket_frame.hpp"

#include <glib.h>

#include "platform/text/base64.hpp"

namespace vexo::platform::websocket {

std::string accept_value(std::string_view client_key) {
  // The fixed GUID that the handshake appends to the client key; the result is the SHA-1 of the
  // joined text, base64-encoded from its 20-byte digest.
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string text = std::string(client_key) + std::string(kGuid);
  GChecksum* sha1 = g_checksum_new(G_CHECKSUM_SHA1);
  g_checksum_update(sha1, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  std::array<guint8, 20> digest{};
  gsize size = digest.size();
  g_checksum_get_digest(sha1, digest.data(), &size);
  g_checksum_free(sha1);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

std::optional<FrameHead> read_head(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  FrameHead head;
  head.fin = (byte(0) & 0x80) != 0;
  head.opcode = byte(0) & 0x0F;
  head.masked = (byte(1) & 0x80) != 0;
  std::uint8_t short_length = byte(1) & 0x7F;
  std::size_t at = 2;
  // A short length of 126 means 2 extended length bytes follow; 127 means 8.
  std::size_t extended = short_length == 126 ? 2 : short_length == 127 ? 8 : 0;
  // Returns nothing until the whole head has arrived. A masked 300-byte frame needs 2+2+4 = 8
  // bytes.
  if (bytes.size() < at + extended + (head.masked ? 4 : 0)) return std::nullopt;
  head.length = short_length;
  if (extended != 0) {
    head.length = 0;
    // The extended length is big-endian.
    for (std::size_t i = 0; i < extended; ++i) head.length = (head.length << 8) | byte(at + i);
    at += extended;
  }
  if (head.masked) {
    for (std::size_t i = 0; i < 4; ++i) head.mask[i] = byte(at + i);
    at += 4;
  }
  // `size` is the offset where the payload starts.
  head.size = at;

  bool control = (head.opcode & 0x8) != 0;
  bool known = head.opcode <= kBinary || (head.opcode >= kClose && head.opcode <= kPong);
  // Only the first fault found is reported. The head is still returned, so the caller can close
  // with a reason.
  if ((byte(0) & 0x70) != 0) head.fault = "reserved bits set";
  else if (!known) head.fault = "unknown opcode";
  else if (control && (!head.fin || head.length > 125)) head.fault = "control frame fragmented or too long";
  else if (!head.masked) head.fault = "client frame not masked";
  else if (extended == 8 && (head.length >> 63) != 0) head.fault = "frame length out of range";
  return head;
}

void unmask(std::string& payload, const std::array<std::uint8_t, 4>& mask) {
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>(static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]);
}

std::string frame(Opcode opcode, std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 10);
  // FIN is always set, so every frame sent is complete on its own.
  out += static_cast<char>(0x80 | opcode);
  std::uint64_t length = payload.size();
  // For example, 300 bytes encode as 126 followed by 0x01 0x2C.
  if (length < 126) {
    out += static_cast<char>(length);
  } else if (length <= 0xFFFF) {
    out += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
  }
  out += payload;
  return out;
}

std::string close_frame(std::uint16_t code, std::string_view reason) {
  std::string payload;
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xFF);
  // With the 2-byte code, 123 reason bytes keep the payload within the 125-byte limit for control
  // frames.
  payload += reason.substr(0, 123);
  return frame(kClose, payload);
}

}  // namespace vexo::platform::websocket
