#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/bridges/sql/sqlite_connection.hpp"
#include "platform/shell/reply.hpp"

namespace vexo::platform {

// One loaded database: its connection and the thread of its own that opens it and then runs its
// requests one at a time, in the order they arrived. Answers go out from that thread.
class DatabaseWorker {
 public:
  DatabaseWorker(std::string connection, std::filesystem::path file);
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;
  // Runs what is already queued, then closes the connection.
  ~DatabaseWorker();

  // Answers the connection text once the file is open, or the failure to open it.
  void load(Reply reply);
  // Answers [rows changed, last inserted row id].
  void execute(std::string query, Json values, Reply reply);
  // Answers the list of row objects.
  void select(std::string query, Json values, Reply reply);

  // True once opening the file has failed; such a worker answers every request with that failure.
  bool open_failed() const { return open_failed_; }

 private:
  enum class Kind { Load, Execute, Select };
  struct Request {
    Kind kind = Kind::Load;
    std::string query;
    Json values;
    Reply reply;
  };

  void submit(Request request);
  void run();
  Json perform(Request& request);

  const std::string connection_;
  const std::filesystem::path file_;
  std::optional<SqliteConnection> sqlite_;
  std::string open_error_;
  std::atomic<bool> open_failed_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace vexo::platform
