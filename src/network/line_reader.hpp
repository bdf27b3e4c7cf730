#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace vexo::network {

// One read of a line from a connection.
struct LineRead {
  enum class Outcome {
    Line,     // `text` holds the line, with its line feed when one ended it
    End,      // the stream ended before any byte
    TooLong,  // no line feed within the limit
    Failed,   // `error` says why (also for bytes that are not UTF-8)
  };
  Outcome outcome;
  std::string text;
  std::string error;
};

// Reads lines of UTF-8 text through a buffer of 8192 bytes. A line is every byte up to and
// including the next line feed, or up to the end of the stream when no line feed follows.
// Bytes after a line stay buffered for the next one.
class LineReader {
 public:
  explicit LineReader(asio::ip::tcp::socket& socket, std::size_t limit = std::numeric_limits<std::size_t>::max());

  asio::awaitable<LineRead> next();

 private:
  asio::ip::tcp::socket& socket_;
  std::size_t limit_;
  std::string buffer_;
  bool ended_ = false;
};

// `text` without the Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vexo::network
