#pragma once
// Loopback helpers for the LAN tests: a raw line client, small fake hosts, a capture of the
// diagnostics on standard error, and a look at the running host server. Everything here talks to
// 127.0.0.0/8 only.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include "src/network/host_server.hpp"
#include "src/network/network_manager.hpp"
#include "tests/native/support/eventually.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {

inline sockaddr_in loopback_address(const char* ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ip, &address.sin_addr) != 1) throw std::runtime_error(std::string("bad address ") + ip);
  if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) throw std::runtime_error("tests talk to loopback only");
  return address;
}

// A blocking client connection that gives up on any read after `patience` seconds.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port, const char* ip = "127.0.0.1", long patience = 5) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback_address(ip, port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to the host under test");
    timeval read_limit{patience, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    local_port_ = ntohs(local.sin_port);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() { ::close(fd_); }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void shutdown_send() { ::shutdown(fd_, SHUT_WR); }

  // The next line with its line feed; what is left when the stream ends first; nullopt at the
  // end of the stream (or after the client's patience).
  std::optional<std::string> read_line() {
    while (true) {
      if (auto lf = pending_.find('\n'); lf != std::string::npos) {
        std::string line = pending_.substr(0, lf + 1);
        pending_.erase(0, lf + 1);
        return line;
      }
      char chunk[8192];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        if (pending_.empty()) return std::nullopt;
        return std::exchange(pending_, {});
      }
      pending_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // True when the host closed the stream (rather than going silent).
  bool at_end() {
    char byte;
    return pending_.empty() && ::recv(fd_, &byte, 1, 0) == 0;
  }

  std::string peer_text() const { return "127.0.0.1:" + std::to_string(local_port_); }

 private:
  int fd_ = -1;
  std::uint16_t local_port_ = 0;
  std::string pending_;
};

// A listener on a loopback address whose connections are handed one at a time to `serve`, which
// gets the connected socket (closed after it returns).
class FakeHost {
 public:
  using Serve = std::function<void(int fd)>;

  explicit FakeHost(Serve serve, const char* ip = "127.0.0.1", std::uint16_t port = 0) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = loopback_address(ip, port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0)
      throw std::runtime_error(std::string("cannot listen on ") + ip + ":" + std::to_string(port));
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }

  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_; }
  // connect_to_host may be done before this thread has taken its connection off the queue.
  bool wait_for_accepted(int count) const {
    return eventually([&] { return accepted_ >= count; });
  }

  static void write(int fd, std::string_view bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads up to and including a line feed, or to the end of the stream.
  static std::string read_line(int fd) {
    std::string line;
    char c;
    while (::recv(fd, &c, 1, 0) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }

 private:
  void run() {
    while (!stopping_) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      ++accepted_;
      serve_(client);
      ::close(client);
    }
  }

  Serve serve_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// Standard error sent to a file for the life of the object, readable at any time.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    // Opened once, so that reading needs no descriptor (tests may have used them all).
    reader_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(reader_);
  }

  std::string text() const {
    std::string all;
    char chunk[8192];
    ssize_t n;
    while ((n = ::pread(reader_, chunk, sizeof chunk, static_cast<off_t>(all.size()))) > 0)
      all.append(chunk, static_cast<std::size_t>(n));
    return all;
  }

  // Waits for `line` to appear as a whole line.
  bool wait_for_line(const std::string& line) const {
    return eventually([&] { return has_line(line); });
  }
  bool has_line(const std::string& line) const { return ("\n" + text()).find("\n" + line + "\n") != std::string::npos; }

 private:
  TempDir dir_;
  std::string file_ = (dir_.path() / "stderr.txt").string();
  int saved_ = -1;
  int reader_ = -1;
};

// Where the newest host server is bound (start_as_host with port 0 lets the system choose the
// port); port 0 when none has started.
inline asio::ip::tcp::endpoint served_endpoint(network::NetworkManager& manager) {
  asio::io_context io;
  auto reading = [&manager]() -> asio::awaitable<asio::ip::tcp::endpoint> {
    auto task = co_await manager.server_task.read();
    co_return *task ? (*task)->local_endpoint : asio::ip::tcp::endpoint{};
  };
  auto endpoint = asio::co_spawn(io, reading, asio::use_future);
  io.run();
  return endpoint.get();
}

inline std::uint16_t served_port(network::NetworkManager& manager) { return served_endpoint(manager).port(); }

}  // namespace vexo::testing
