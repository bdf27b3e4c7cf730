/*
 * Cuts a socket's bytes into lines of UTF-8 text, bounded by a per-line byte limit, an optional
 * LineBudget shared by several readers and an optional patience for part of a line. next() first
 * returns the budget taken for the previous line, then scans only unscanned bytes for a line feed
 * and reads more when none is found. Bytes are charged to the budget as they arrive and stay
 * charged until they leave as a line and the next call, or the destructor, gives them back.
 */
#include "src/network/line_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include <asio/buffer.hpp>

#include "platform/text/utf8_decode.hpp"
#include "platform/runtime/deadline.hpp"
#include "src/network/os_error.hpp"

namespace vexo::network {
namespace {

constexpr std::size_t READ_BUFFER_BYTES = 8192;

// The Unicode White_Space code points, among them the range 0x09 to 0x0D and the Latin-1 0x85 and
// 0xA0.
bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool LineBudget::take(std::size_t bytes) {
  std::size_t held = held_.load();
  do {
    // Comparing against `limit_ - held` cannot overflow, and held never passes limit_. Example:
    // limit 256 MiB, held 255 MiB, bytes 2 MiB gives false. A failed exchange reloads held and
    // checks again.
    if (bytes > limit_ - held) return false;
  } while (!held_.compare_exchange_weak(held, held + bytes));
  return true;
}

void LineBudget::give_back(std::size_t bytes) { held_.fetch_sub(bytes); }

LineReader::LineReader(asio::ip::tcp::socket& socket, LineLimits limits) : socket_(socket), limits_(limits) {
  buffer_.reserve(READ_BUFFER_BYTES);
}

LineReader::~LineReader() {
  give_back_line();
  if (limits_.budget) limits_.budget->give_back(buffer_.size());
}

void LineReader::give_back_line() {
  if (limits_.budget) limits_.budget->give_back(line_held_);
  line_held_ = 0;
}

asio::awaitable<LineRead> LineReader::next() {
  give_back_line();
  std::string line;
  while (true) {
    // Searching from scanned_ keeps a long line from being rescanned after every read.
    if (auto lf = buffer_.find('\n', scanned_); lf != std::string::npos) {
      line = buffer_.substr(0, lf + 1);
      buffer_.erase(0, lf + 1);
      break;
    }
    scanned_ = buffer_.size();
    // At the stream's end, bytes without a line feed are the last line.
    if (ended_) {
      if (buffer_.empty()) co_return LineRead{LineRead::Outcome::End, {}, {}};
      line = std::move(buffer_);
      buffer_.clear();
      break;
    }
    if (buffer_.size() >= limits_.line) co_return LineRead{LineRead::Outcome::TooLong, {}, {}};

    // Read straight onto the end of the buffer: a long line arrives in large reads, not in
    // thousands of small ones.
    std::size_t held = buffer_.size();
    // Room grows with the buffer (held 20000 gives 20000 more), so reads double it, but never past
    // the line limit.
    std::size_t room = std::min(std::max(READ_BUFFER_BYTES, held), limits_.line - held);
    buffer_.resize(held + room);
    auto into = asio::buffer(buffer_.data() + held, room);
    std::error_code error;
    std::size_t length = 0;
    // Patience applies only while part of a line is held; an empty buffer may wait for ever.
    if (limits_.patience && held > 0) {
      auto read = co_await platform::within(socket_.async_read_some(into, platform::kAsTuple), *limits_.patience);
      if (read) std::tie(error, length) = *read;
      buffer_.resize(held + length);
      if (!read) co_return LineRead{LineRead::Outcome::Stalled, {}, {}};
    } else {
      std::tie(error, length) = co_await socket_.async_read_some(into, platform::kAsTuple);
      buffer_.resize(held + length);
    }
    if (error == asio::error::eof) {
      ended_ = true;
      continue;
    }
    if (error) co_return LineRead{LineRead::Outcome::Failed, {}, describe_error(error)};
    // Refused bytes are dropped, not charged.
    if (limits_.budget && !limits_.budget->take(length)) {
      buffer_.resize(held);
      co_return LineRead{LineRead::Outcome::OverBudget, {}, {}};
    }
  }
  // Erasing the line shifted the remaining bytes, so the scan restarts.
  scanned_ = 0;
  line_held_ = limits_.budget ? line.size() : 0;
  // A long line leaves a large buffer behind; an idle connection should not keep it.
  if (buffer_.empty() && buffer_.capacity() > 4 * READ_BUFFER_BYTES) std::string().swap(buffer_);
  if (!platform::is_utf8(line)) co_return LineRead{LineRead::Outcome::Failed, {}, "stream did not contain valid UTF-8"};
  co_return LineRead{LineRead::Outcome::Line, std::move(line), {}};
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto sequence = platform::utf8_sequence_at(text, start);
    if (!is_white_space(sequence.code_point)) break;
    start += sequence.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = start + platform::utf8_cut(text.substr(start), end - 1 - start);
    if (!is_white_space(platform::utf8_sequence_at(text, begin).code_point)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace vexo::network
