#pragma once

#include <asio/co_spawn.hpp>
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

}  // namespace vexo::platform
