#include "platform/runtime/on_demand_threads.hpp"

#include <system_error>
#include <thread>

namespace vexo::platform {

void OnDemandThreads::run(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) throw std::system_error(std::make_error_code(std::errc::operation_canceled), "stopping");
  jobs_.push_back(std::move(job));
  // Each waiting job needs a thread of its own that is idle or about to look for work.
  if (jobs_.size() <= idle_) {
    has_work_.notify_one();
    return;
  }
  ++threads_;
  try {
    std::thread([this] { serve(); }).detach();
  } catch (...) {
    --threads_;
    jobs_.pop_back();
    throw;
  }
}

void OnDemandThreads::serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (jobs_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woken = has_work_.wait_for(lock, keep_idle_, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (!woken) break;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds is released before the lock is taken again
    lock.lock();
  }
  if (--threads_ == 0) ended_.notify_all();
}

std::size_t OnDemandThreads::idle_threads() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void OnDemandThreads::stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  has_work_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

}  // namespace vexo::platform
