#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace vexo::network {

// The bytes that the readers sharing it may hold for lines not yet handled, in all.
class LineBudget {
 public:
  explicit LineBudget(std::size_t limit) : limit_(limit) {}
  LineBudget(const LineBudget&) = delete;
  LineBudget& operator=(const LineBudget&) = delete;

  std::size_t limit() const { return limit_; }
  std::size_t held() const { return held_.load(); }
  // False, taking nothing, when `bytes` more would pass the limit.
  bool take(std::size_t bytes);
  void give_back(std::size_t bytes);

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
};

// One read of a line from a connection.
struct LineRead {
  enum class Outcome {
    Line,        // `text` holds the line, with its line feed when one ended it
    End,         // the stream ended before any byte
    TooLong,     // no line feed within the reader's limit
    OverBudget,  // the shared budget has no room for the bytes that arrived
    Stalled,     // part of a line arrived, then nothing for the reader's patience
    Failed,      // `error` says why (also for bytes that are not UTF-8)
  };
  Outcome outcome;
  std::string text;
  std::string error;
};

struct LineLimits {
  std::size_t line = std::numeric_limits<std::size_t>::max();  // bytes of one line
  LineBudget* budget = nullptr;  // shared with other readers; counts a line until the next read
  // How long a part of a line may wait for more; a reader without a part waits for ever. Only
  // for readers whose task runs on a strand.
  std::optional<std::chrono::milliseconds> patience;
};

// Reads lines of UTF-8 text through a buffer of 8192 bytes. A line is every byte up to and
// including the next line feed, or up to the end of the stream when no line feed follows.
// Bytes after a line stay buffered for the next one.
class LineReader {
 public:
  explicit LineReader(asio::ip::tcp::socket& socket, LineLimits limits = {});
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  asio::awaitable<LineRead> next();
  // True once the stream's end has been read.
  bool ended() const { return ended_; }
  // True when bytes after the last line are waiting (a request sent ahead).
  bool has_buffered() const { return !buffer_.empty(); }

 private:
  void give_back_line();

  asio::ip::tcp::socket& socket_;
  LineLimits limits_;
  std::string buffer_;
  std::size_t scanned_ = 0;    // bytes of buffer_ known to hold no line feed
  std::size_t line_held_ = 0;  // budget still taken for the line last answered
  bool ended_ = false;
};

// `text` without the Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vexo::network
