/*
 * Turns raw HTTP/1.x request heads into Request values and Response values into bytes to send.
 * parse_head splits the request line and header fields, body_length decides how many body bytes
 * follow the head, and the Request accessors answer questions about the parsed fields. serialize
 * writes the status line, the fields and the body in a fixed order. The functions keep no state
 * between calls.
 */
#include "platform/browser/http_message.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/browser/ascii.hpp"

namespace vexo::platform::http {
namespace {

bool is_token_char(char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing with 0x20 folds upper case onto lower case, so 'A' (0x41) becomes 'a' (0x61); no
  // non-letter lands in a..z this way.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An empty string is never a token, so an empty method or header name is rejected.
bool is_token(std::string_view s) { return !s.empty() && std::ranges::all_of(s, is_token_char); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Tab is allowed because it may separate words in a field value; DEL (0x7f) counts as a control
// character.
bool has_control_char(std::string_view s) {
  return std::ranges::any_of(s,
                             [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; });
}

// Any status not listed is still sent, with the phrase "Unknown".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

}  // namespace

// Linear scan that returns the first match. Stored names are lower case, so `name` must be lower
// case too.
std::optional<std::string_view> Request::header(std::string_view name) const {
  for (const auto& [field, value] : headers)
    if (field == name) return std::string_view(value);
  return std::nullopt;
}

// Cuts at the first '?', so "/a?b=1" gives "/a".
std::string_view Request::path() const {
  std::string_view t = target;
  return t.substr(0, t.find('?'));
}

// HTTP/1.0 closes unless "keep-alive" appears; HTTP/1.1 stays open unless "close" appears. Both
// are substring tests on the lowered value.
bool Request::keep_alive() const {
  auto connection = header("connection");
  std::string value = connection ? ascii_lower(*connection) : std::string();
  if (minor_version == 0) return value.find("keep-alive") != std::string::npos;
  return value.find("close") == std::string::npos;
}

std::optional<Request> parse_head(std::string_view head) {
  Request request;
  auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  // Without any CRLF, the whole text is the request line and there are no fields.
  head = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);

  auto first_space = line.find(' ');
  auto last_space = line.rfind(' ');
  // The line is split at the first and the last space, so "GET / HTTP/1.1" gives "GET", "/" and
  // "HTTP/1.1"; fewer than two spaces fails.
  if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
  std::string_view method = line.substr(0, first_space);
  std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  std::string_view version = line.substr(last_space + 1);
  // "GET /a b HTTP/1.1" yields the target "/a b", which is refused here.
  if (!is_token(method) || target.empty() || target.find(' ') != std::string_view::npos || has_control_char(target))
    return std::nullopt;
  if (version == "HTTP/1.1") request.minor_version = 1;
  else if (version == "HTTP/1.0") request.minor_version = 0;
  else return std::nullopt;
  request.method = method;
  request.target = target;

  while (!head.empty()) {
    auto end = head.find("\r\n");
    std::string_view field = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 2);
    auto colon = field.find(':');
    // A line without a colon, including an empty one, makes the whole head invalid.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) return std::nullopt;
    std::string_view value = trim(field.substr(colon + 1));
    if (has_control_char(value)) return std::nullopt;
    // Names are stored lower-cased, and repeated fields are kept in order.
    request.headers.emplace_back(ascii_lower(field.substr(0, colon)), std::string(value));
  }
  return request;
}

std::optional<std::size_t> body_length(const Request& request) {
  // Any Transfer-Encoding at all is refused, whatever its value.
  if (request.header("transfer-encoding")) return std::nullopt;
  std::optional<std::size_t> length;
  for (const auto& [field, value] : request.headers) {
    if (field != "content-length") continue;
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars takes no sign or whitespace, and an overflowing value fails with an error code.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    // Repeats with the same value are accepted ("5", "5" gives 5); different values ("5", "6") are
    // refused.
    if (length && *length != n) return std::nullopt;
    length = n;
  }
  return length.value_or(0);
}

std::string serialize(const Response& response, bool keep_alive, bool head_only) {
  std::string out = fmt::format("HTTP/1.1 {} {}\r\n", response.status, reason_phrase(response.status));
  if (!response.content_type.empty()) out += fmt::format("Content-Type: {}\r\n", response.content_type);
  // The length is the body's size even when head_only drops the body, so a HEAD reply announces
  // the size of what it omits.
  out += fmt::format("Content-Length: {}\r\n", response.body.size());
  for (const auto& [field, value] : response.headers) out += fmt::format("{}: {}\r\n", field, value);
  // Added after the caller's headers on every response.
  out += "X-Content-Type-Options: nosniff\r\n";
  if (!keep_alive) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head_only) out += response.body;
  return out;
}

}  // namespace vexo::platform::http
