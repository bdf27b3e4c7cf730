/*
 * Lets tests speak RFC 6455 WebSocket framing to a loopback server, byte by byte. upgrade sends a
 * handshake request verbatim and returns the answer's head, frame builds client frames, and
 * receive decodes one server frame at a time. Every read goes through buffer_, so bytes that
 * arrive early, even right after the handshake head, are kept for the next receive or
 * closed_by_server.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

namespace vexo::testing {

// One decoded server frame; opcode holds the low four bits of the first byte.
struct ReceivedFrame {
  std::uint8_t opcode = 0;
  bool fin = false;
  std::string payload;
};

// A blocking WebSocket client on one loopback connection: sends the upgrade request as given,
// then masked frames, and reads what the server sends, frame by frame.
class WebSocketClient {
 public:
  explicit WebSocketClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  }

  // The answer's head (status line and fields); any body stays in the buffer.
  std::string upgrade(std::string_view request) {
    asio::write(socket_, asio::buffer(request.data(), request.size()));
    auto end = asio::read_until(socket_, asio::dynamic_buffer(buffer_), "\r\n\r\n");
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end);
    return head;
  }

  void send_raw(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes.data(), bytes.size())); }

  // One client frame; `masked` false breaks the protocol on purpose.
  static std::string frame(std::uint8_t opcode, std::string_view payload, bool fin = true, bool masked = true) {
    std::string out;
    // FIN is the top bit of the first byte, and the opcode fills its low bits.
    out += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const char mask_bit = masked ? static_cast<char>(0x80) : 0;
    std::uint64_t length = payload.size();
    // Below 126, the length fits the seven length bits. Up to 0xFFFF it uses marker 126 plus two
    // big-endian bytes, so a masked 300-byte payload starts 0xFE 0x01 0x2C. Anything longer uses
    // marker 127 plus eight bytes.
    if (length < 126) {
      out += static_cast<char>(mask_bit | static_cast<char>(length));
    } else if (length <= 0xFFFF) {
      out += static_cast<char>(mask_bit | 126);
      out += static_cast<char>(length >> 8);
      out += static_cast<char>(length & 0xFF);
    } else {
      out += static_cast<char>(mask_bit | 127);
      for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
    }
    // The mask key is fixed and follows the length. Each payload byte i is XORed with mask[i % 4].
    const unsigned char mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) out.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
      out += masked ? static_cast<char>(static_cast<unsigned char>(payload[i]) ^ mask[i % 4]) : payload[i];
    return out;
  }

  void send_text(std::string_view text) { send_raw(frame(0x1, text)); }

  ReceivedFrame receive() {
    fill(2);
    ReceivedFrame received;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
    received.fin = (byte(0) & 0x80) != 0;
    received.opcode = byte(0) & 0x0F;
    // Server frames are read as unmasked. The seven length bits are either the length itself or a
    // marker: 126 for a two-byte or 127 for an eight-byte big-endian length that follows.
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t at = 2;
    if (length >= 126) {
      std::size_t extended = length == 126 ? 2 : 8;
      fill(at + extended);
      length = 0;
      for (std::size_t i = 0; i < extended; ++i) length = (length << 8) | byte(at + i);
      at += extended;
    }
    // Blocks until the whole payload is buffered, then drops the frame's bytes so the next frame
    // starts at buffer_[0].
    fill(at + length);
    received.payload = buffer_.substr(at, length);
    buffer_.erase(0, at + length);
    return received;
  }

  // True when the server has closed the connection (and sent nothing more).
  bool closed_by_server() {
    // Unread buffered bytes mean the server did send more, so this is not a close.
    if (!buffer_.empty()) return false;
    std::error_code ec;
    char byte;
    std::size_t n = socket_.read_some(asio::buffer(&byte, 1), ec);
    return n == 0 && (ec == asio::error::eof || ec == asio::error::connection_reset);
  }

 private:
  // Reads only the bytes still missing and leaves anything already buffered in place.
  void fill(std::size_t count) {
    if (buffer_.size() < count)
      asio::read(socket_, asio::dynamic_buffer(buffer_), asio::transfer_exactly(count - buffer_.size()));
  }

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string buffer_;
};

}  // namespace vexo::testing
