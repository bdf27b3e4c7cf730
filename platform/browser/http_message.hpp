#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo::platform::http {

struct Request {
  std::string method;
  std::string target;
  int minor_version = 1;                                     // HTTP/1.<minor_version>
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first field of that name (given in lower case), if any.
  std::optional<std::string_view> header(std::string_view name) const;
  std::string_view path() const;
  bool keep_alive() const;
};

// Parses the request line and header fields, without the blank line that ends them. Nothing when
// the text is not a well-formed HTTP/1.x request head.
std::optional<Request> parse_head(std::string_view head);

// The body length a request head announces: 0 without Content-Length, nothing when the field is
// malformed, repeated with different values, or the body is sent in chunks.
std::optional<std::size_t> body_length(const Request& request);

struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The response as sent: status line, fields, blank line and (unless for HEAD) the body.
std::string serialize(const Response& response, bool keep_alive, bool head_only);

}  // namespace vexo::platform::http
