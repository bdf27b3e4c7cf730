#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vexo::platform {

// Runs every job at once on a thread of its own: one that is idle, or else a new one, so that any
// number of jobs run at the same time and none waits behind another. A thread with no job for
// `keep_idle` ends: a burst leaves no threads behind, and a steady stream of jobs does not pay
// for starting a thread each.
class OnDemandThreads {
 public:
  explicit OnDemandThreads(std::chrono::milliseconds keep_idle) : keep_idle_(keep_idle) {}
  OnDemandThreads(const OnDemandThreads&) = delete;
  OnDemandThreads& operator=(const OnDemandThreads&) = delete;
  ~OnDemandThreads() { stop(); }

  // `job` must not throw. Throws std::system_error, the job not taken, when it would need a
  // thread that cannot be started, or once stop() has been called.
  void run(std::function<void()> job);

  // Returns once every job taken has finished and every thread has ended.
  void stop();

  // Threads waiting for a job.
  std::size_t idle_threads() const;

 private:
  void serve();

  const std::chrono::milliseconds keep_idle_;
  mutable std::mutex mutex_;
  std::condition_variable has_work_;  // a job is waiting, or stop() was called
  std::condition_variable ended_;     // a thread has ended
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
  bool stopping_ = false;
};

}  // namespace vexo::platform
