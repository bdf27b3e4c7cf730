/*
 * Gives tests a raw HTTP/1.1 view of a loopback server. http_request builds the exact request
 * bytes, and HttpClient writes them and parses the status, fields and body of each answer. Bytes
 * read past one answer stay in buffer_ for the next receive, so pipelined answers on the same
 * connection are read in order.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

namespace vexo::testing {

// One parsed answer; when a field is repeated, the assignment keeps only its last value.
struct HttpAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// One raw request, with Host and Content-Length filled in unless given.
inline std::string http_request(std::string_view method, std::string_view target, std::uint16_t port,
                                const Fields& fields = {}, std::string_view body = {}) {
  std::string out = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  bool has_host = false;
  for (const auto& [name, value] : fields) {
    // Only the exact spelling 'Host' counts as given.
    if (name == "Host") has_host = true;
    out += name + ": " + value + "\r\n";
  }
  if (!has_host) out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // A POST always carries a length, so an empty POST body goes out as 'Content-Length: 0'.
  if (!body.empty() || method == "POST") out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

// A blocking HTTP/1.1 client on one loopback connection, enough to see what the server sends.
class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port) : port_(port), socket_(io_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  }

  std::uint16_t port() const { return port_; }
  void send(std::string_view raw) { asio::write(socket_, asio::buffer(raw.data(), raw.size())); }

  HttpAnswer receive(bool head_only = false) {
    // read_until may pull in bytes past the blank line. end counts up to and including the
    // delimiter, so head keeps the final CRLF pair.
    auto end = asio::read_until(socket_, asio::dynamic_buffer(buffer_), "\r\n\r\n");
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end);
    HttpAnswer answer;
    // This assumes the 'HTTP/1.1 ' prefix: in 'HTTP/1.1 404 Not Found', the three characters from
    // offset 9 are '404'.
    answer.status = std::stoi(head.substr(9, 3));
    std::size_t at = head.find("\r\n") + 2;
    // Stops before the last CRLF of the delimiter. Each pass takes one field line, lower-cases its
    // name and skips the spaces after its colon.
    while (at < head.size() - 2) {
      auto line_end = head.find("\r\n", at);
      std::string line = head.substr(at, line_end - at);
      auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      at = line_end + 2;
    }
    // A HEAD answer announces a length but carries no body, so nothing is read for it. Any other
    // answer must have Content-Length, or at() throws.
    std::size_t length = head_only ? 0 : std::stoul(answer.headers.at("content-length"));
    if (buffer_.size() < length)
      asio::read(socket_, asio::dynamic_buffer(buffer_), asio::transfer_exactly(length - buffer_.size()));
    answer.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return answer;
  }

  HttpAnswer exchange(std::string_view method, std::string_view target, const Fields& fields = {},
                      std::string_view body = {}) {
    send(http_request(method, target, port_, fields, body));
    return receive(method == "HEAD");
  }

  // True when the server has closed the connection (and sent nothing more).
  bool closed_by_server() {
    std::error_code ec;
    char byte;
    // Blocks until one byte or the end of the stream arrives. Only eof or a reset, with nothing
    // read, counts as closed.
    std::size_t n = socket_.read_some(asio::buffer(&byte, 1), ec);
    return n == 0 && (ec == asio::error::eof || ec == asio::error::connection_reset);
  }

 private:
  std::uint16_t port_;
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string buffer_;
};

}  // namespace vexo::testing
