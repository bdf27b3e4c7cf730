#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "platform/shell/reply.hpp"

namespace vexo::platform {

// Native dialogs as each front-end realises them. Each operation answers through its reply:
// open → picked path (text), list of paths, or null; save → path or null; message → null;
// ask/confirm → true or false. Options are the bridge call's argument object.
class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual void open(const Json& options, Reply reply) = 0;
  virtual void save(const Json& options, Reply reply) = 0;
  virtual void message(const Json& options, Reply reply) = 0;
  virtual void ask(const Json& options, Reply reply) = 0;
  virtual void confirm(const Json& options, Reply reply) = 0;
};

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  virtual void open(const std::string& url, Reply reply) = 0;
};

// Paths the user picked in an open dialog during this run: the only files the file bridge reads.
class PickedFiles {
 public:
  void add(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(std::filesystem::weakly_canonical(path));
  }
  bool contains(const std::filesystem::path& path) const {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    std::lock_guard lock(mutex_);
    return paths_.count(canonical) > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

}  // namespace vexo::platform
