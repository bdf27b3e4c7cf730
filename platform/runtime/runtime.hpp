#pragma once

#include <thread>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/on_demand_threads.hpp"

namespace vexo::platform {

// The asynchronous runtime: worker threads running command tasks and sockets, and a separate
// pool for blocking work so that a slow file or name lookup never stalls a socket.
//
// One worker unless asked otherwise: its tasks only wait (their slow parts go to the pool or to
// threads of their own), and a call that must wake one of several idle workers costs more than
// the task itself, which capped a page's calls at about half the rate one worker reaches.
class Runtime {
 public:
  explicit Runtime(unsigned workers = 1, unsigned blocking_threads = 4);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task on the worker threads; the task owns whatever it captures.
  template <class Awaitable>
  void spawn(Awaitable&& task) {
    asio::co_spawn(io_, std::forward<Awaitable>(task), asio::detached);
  }

  // Runs `fn` on the blocking pool and resumes the awaiting task with its result on the
  // task's own executor. Exceptions thrown by `fn` are rethrown in the task.
  template <class Fn>
  asio::awaitable<std::invoke_result_t<Fn>> run_blocking(Fn fn);

  // Runs `fn` on a thread of its own for the call (one left idle by an earlier call, or a new one)
  // and resumes the awaiting task as run_blocking does. For work that a peer may make as long as
  // it likes (its statements): any number may run at once, and none holds up the blocking pool or
  // another such call. The result type must be default-constructible. stop() waits until these
  // calls have finished.
  template <class Fn>
  asio::awaitable<std::invoke_result_t<Fn>> run_on_own_thread(Fn fn);

  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  OnDemandThreads own_threads_{std::chrono::seconds(10)};
};

}  // namespace vexo::platform

#include "platform/runtime/run_blocking.ipp"
