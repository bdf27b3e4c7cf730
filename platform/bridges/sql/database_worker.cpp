/*
 * Runs one database's requests on a dedicated thread. Each public call packs a Request and submits
 * it to a mutex-guarded deque, then wakes the thread. The thread pops requests in arrival order,
 * performs them on the connection outside the lock and sends each outcome through the request's
 * Reply. The destructor flags stopping, and the thread drains the queue before exiting.
 */
#include "platform/bridges/sql/database_worker.hpp"

#include <pthread.h>

#include <exception>
#include <utility>

namespace vexo::platform {

// thread_ is declared last, so the queue, mutex and connection exist before run() starts. If the
// thread cannot start, the members already built are destroyed.
DatabaseWorker::DatabaseWorker(std::string connection, SqliteConnection sqlite)
    : connection_(std::move(connection)), sqlite_(std::move(sqlite)), thread_([this] { run(); }) {
  // Linux limits thread names to 15 characters, and "vexo-sql" fits.
  pthread_setname_np(thread_.native_handle(), "vexo-sql");
}

// stopping_ is set under the lock so the waiting thread cannot miss it. join waits until queued
// requests are answered.
DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

// A load goes through the queue like any other request, so it answers only after every earlier
// request.
void DatabaseWorker::load(Reply reply) { submit({Kind::Load, {}, nullptr, {}, std::move(reply)}); }

void DatabaseWorker::execute(std::string query, Json values, Reply reply) {
  submit({Kind::Execute, std::move(query), std::move(values), {}, std::move(reply)});
}

void DatabaseWorker::execute_batch(std::vector<BatchStatement> statements, Reply reply) {
  submit({Kind::Batch, {}, nullptr, std::move(statements), std::move(reply)});
}

void DatabaseWorker::select(std::string query, Json values, Reply reply) {
  submit({Kind::Select, std::move(query), std::move(values), {}, std::move(reply)});
}

// The notify comes after the lock is released, so the woken thread does not block on it at once.
void DatabaseWorker::submit(Request request) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
  }
  wake_.notify_one();
}

// Holds the lock only to take a request. Performing it and replying happen unlocked, so submit
// never waits for SQL.
void DatabaseWorker::run() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The loop ends only when stopping is set and the queue is empty.
      if (queue_.empty()) break;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    Outcome outcome;
    // Any std::exception from SQLite or JSON becomes an error outcome, so one bad request does not
    // end the thread.
    try {
      outcome = Outcome::value(perform(request));
    } catch (const std::exception& e) {
      outcome = Outcome::error(e.what());
    }
    request.reply.send(std::move(outcome));
  }
}

// Select is the fallthrough for every other kind.
Json DatabaseWorker::perform(Request& request) {
  if (request.kind == Kind::Load) return connection_;
  if (request.kind == Kind::Execute) {
    ExecuteResult result = sqlite_.execute(request.query, request.values);
    // An execute answers a two-element array, for example [1, 42] after inserting row 42.
    return Json::array({result.rows_affected, result.last_insert_id});
  }
  if (request.kind == Kind::Batch) return sqlite_.execute_batch(request.statements);
  return sqlite_.select(request.query, request.values);
}

}  // namespace vexo::platform
