#pragma once

#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>

namespace vexo::platform {

template <class Fn>
asio::awaitable<std::invoke_result_t<Fn>> Runtime::run_blocking(Fn fn) {
  using Result = std::invoke_result_t<Fn>;
  // co_spawn completes through the awaiting task's executor, so the task resumes where it was.
  co_return co_await asio::co_spawn(
      blocking_, [fn = std::move(fn)]() mutable -> asio::awaitable<Result> { co_return fn(); },
      asio::use_awaitable);
}

}  // namespace vexo::platform
