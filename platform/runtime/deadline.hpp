#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace vexo::platform {

// Completes an awaited operation with (error, result…) instead of throwing.
inline constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);

// The operation's result, or nullopt when `limit` passed first; the operation is then cancelled
// and has finished when this returns. Await it only inside a task that runs on a strand (see
// on_strand): the operation and the timer complete on that task's executor.
template <class T>
asio::awaitable<std::optional<T>> within(asio::awaitable<T> operation, std::chrono::milliseconds limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto result = co_await (std::move(operation) || timer.async_wait(kAsTuple));
  if (result.index() == 0) co_return std::get<0>(std::move(result));
  co_return std::nullopt;
}

// Runs `task` on a strand of its own, so that the operations it races against timers never
// complete on two worker threads at once.
template <class T>
asio::awaitable<T> on_strand(asio::awaitable<T> task) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, std::move(task), asio::use_awaitable);
}

}  // namespace vexo::platform
