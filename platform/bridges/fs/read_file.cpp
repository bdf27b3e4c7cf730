/*
 * Reads a whole file into a string through POSIX calls. The descriptor sits in a small owner that
 * closes it when the function leaves, on success or on a throw. Any failing call throws a
 * runtime_error built from the OS error code.
 */
#include "platform/bridges/fs/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

namespace vexo::platform {
namespace {

// Builds the message from strerror and the raw code, so the caller sees both the text and the
// number.
[[noreturn]] void fail(int error) {
  throw std::runtime_error(fmt::format("Could not read the file: {} (os error {})", std::strerror(error), error));
}

// Closes the descriptor in its destructor, so every throw after open still releases it. A negative
// value means nothing was opened and nothing is closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string read_whole_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from passing into programs started later with exec.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fail(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) fail(errno);
  // Opening a directory read-only can succeed, so it is refused here with EISDIR before any read.
  if (S_ISDIR(info.st_mode)) fail(EISDIR);

  std::string content;
  // st_size only sizes the reservation. A file that reports 0 is still read, because the loop
  // stops only when read returns 0.
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than failing.
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace vexo::platform
