#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace vexo::platform {

template <class Fn>
asio::awaitable<std::invoke_result_t<Fn>> Runtime::run_blocking(Fn fn) {
  using Result = std::invoke_result_t<Fn>;
  // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice,
  // which frees whatever `fn` owns a second time.
  auto task = [fn = std::move(fn)]() mutable -> asio::awaitable<Result> { co_return fn(); };
  // co_spawn completes through the awaiting task's executor, so the task resumes where it was.
  co_return co_await asio::co_spawn(blocking_, std::move(task), asio::use_awaitable);
}

template <class Fn>
asio::awaitable<std::invoke_result_t<Fn>> Runtime::run_on_own_thread(Fn fn) {
  using Result = std::invoke_result_t<Fn>;
  auto initiate = [this, &fn](auto handler) {
    using Handler = decltype(handler);
    // Shared with the thread, so that a thread that cannot be started still answers the task.
    struct Call {
      Fn fn;
      std::optional<Handler> handler;
      asio::executor_work_guard<asio::associated_executor_t<Handler, asio::io_context::executor_type>> work;
    };
    auto call =
        std::make_shared<Call>(Call{std::move(fn), std::nullopt,
                                    asio::make_work_guard(asio::get_associated_executor(handler, io_.get_executor()))});
    call->handler.emplace(std::move(handler));
    auto complete = [](std::shared_ptr<Call> done, std::exception_ptr failure, Result result) {
      auto executor = done->work.get_executor();
      asio::post(executor, [done, failure, result = std::move(result)]() mutable {
        Handler resume = std::move(*done->handler);
        done->handler.reset();
        done->work.reset();
        std::move(resume)(failure, std::move(result));
      });
    };
    try {
      own_threads_.run([call, complete]() mutable {
        std::exception_ptr failure;
        Result result{};
        try {
          result = call->fn();
        } catch (...) {
          failure = std::current_exception();
        }
        // Handed on, so that nothing of the call is left on this thread once stop() may return.
        complete(std::move(call), failure, std::move(result));
      });
    } catch (const std::system_error&) {
      complete(call, std::current_exception(), Result{});
    }
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Result)>(
      initiate, asio::use_awaitable);
}

}  // namespace vexo::platform
