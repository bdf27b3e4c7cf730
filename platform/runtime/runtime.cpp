#include "platform/runtime/runtime.hpp"

namespace vexo::platform {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : work_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  work_.reset();
  io_.stop();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  {
    std::unique_lock lock(own_threads_mutex_);
    own_threads_done_.wait(lock, [this] { return own_threads_ == 0; });
  }
  blocking_.stop();
  blocking_.join();
}

void Runtime::own_thread_started() {
  std::lock_guard lock(own_threads_mutex_);
  ++own_threads_;
}

void Runtime::own_thread_finished() {
  std::lock_guard lock(own_threads_mutex_);
  if (--own_threads_ == 0) own_threads_done_.notify_all();
}

}  // namespace vexo::platform
