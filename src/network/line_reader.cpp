#include "src/network/line_reader.hpp"

#include <cstdint>

#include <asio/buffer.hpp>
#include <asio/read_until.hpp>

#include "platform/bridges/text/utf8_decode.hpp"
#include "src/network/deadline.hpp"
#include "src/network/os_error.hpp"

namespace vexo::network {
namespace {

constexpr std::size_t kReadBuffer = 8192;

bool is_utf8(std::string_view text) { return platform::utf8_decode_without_bom(text) == text; }

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// The code point of valid UTF-8 starting at text[i], and its length.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
  auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  std::uint32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return {cp, length};
}

}  // namespace

LineReader::LineReader(asio::ip::tcp::socket& socket, std::size_t limit) : socket_(socket), limit_(limit) {
  buffer_.reserve(kReadBuffer);
}

asio::awaitable<LineRead> LineReader::next() {
  // The end was already seen: the socket would not report it a second time.
  if (ended_) co_return LineRead{LineRead::Outcome::End, {}, {}};
  auto [error, length] = co_await asio::async_read_until(socket_, asio::dynamic_buffer(buffer_, limit_), '\n', kAsTuple);
  std::string line;
  if (!error) {
    line = buffer_.substr(0, length);
    buffer_.erase(0, length);
  } else if (error == asio::error::eof) {
    ended_ = true;
    if (buffer_.empty()) co_return LineRead{LineRead::Outcome::End, {}, {}};
    line = std::move(buffer_);
    buffer_.clear();
  } else if (error == asio::error::not_found) {
    co_return LineRead{LineRead::Outcome::TooLong, {}, {}};
  } else {
    co_return LineRead{LineRead::Outcome::Failed, {}, describe_error(error)};
  }
  if (!is_utf8(line)) co_return LineRead{LineRead::Outcome::Failed, {}, "stream did not contain valid UTF-8"};
  co_return LineRead{LineRead::Outcome::Line, std::move(line), {}};
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [cp, length] = code_point_at(text, start);
    if (!is_white_space(cp)) break;
    start += length;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (!is_white_space(code_point_at(text, begin).first)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace vexo::network
