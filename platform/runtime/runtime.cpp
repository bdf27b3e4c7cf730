/*
 * Starts the io_context workers when built; stop() ends the workers first, then the on-demand
 * threads, then the blocking pool.
 */
#include "platform/runtime/runtime.hpp"

namespace vexo::platform {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : io_(static_cast<int>(workers)), work_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  // Dropping the guard lets run() return once it has no work; io_.stop() ends it at once.
  work_.reset();
  io_.stop();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  own_threads_.stop();
  blocking_.stop();
  blocking_.join();
}

}  // namespace vexo::platform
