#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridges/sql/sqlite_connection.hpp"
#include "platform/shell/reply.hpp"

namespace vexo::platform {

// One loaded database: its open connection and the thread of its own that runs its requests one
// at a time, in the order they arrived. Answers go out from that thread.
class DatabaseWorker {
 public:
  // Throws std::system_error when the thread cannot be started; nothing is left running then.
  DatabaseWorker(std::string connection, SqliteConnection sqlite);
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;
  // Runs what is already queued, then closes the connection.
  ~DatabaseWorker();

  // Answers the connection text once what was queued before has run.
  void load(Reply reply);
  // Answers [rows changed, last inserted row id].
  void execute(std::string query, Json values, Reply reply);
  // Answers one entry per statement, as SqliteConnection::execute_batch does.
  void execute_batch(std::vector<BatchStatement> statements, Reply reply);
  // Answers the list of row objects.
  void select(std::string query, Json values, Reply reply);

 private:
  enum class Kind { Load, Execute, Batch, Select };
  struct Request {
    Kind kind = Kind::Load;
    std::string query;
    Json values;
    std::vector<BatchStatement> statements;
    Reply reply;
  };

  void submit(Request request);
  void run();
  Json perform(Request& request);

  const std::string connection_;
  SqliteConnection sqlite_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace vexo::platform
