#pragma once
// Asynchronous reader/writer lock around one value.
//
// Waiters are served in arrival order; a waiting writer holds back readers that arrive after it,
// so writers never starve, and a run of waiting readers is admitted together. A task that waits
// yields its thread and resumes on its own executor, so the lock needs no executor of its own and
// can be made before the runtime exists.
//
//   AsyncRwLock<NetworkState> state{NetworkState{}};
//   { auto r = co_await state.read();  copy = *r; }            // shared
//   { auto w = co_await state.write(); w->connected = true; }  // exclusive
//
// Guards release on destruction and are move-only. The lock must outlive every guard and waiter.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace vexo::platform {

template <class T>
class AsyncRwLock {
  enum class Kind { Read, Write };

 public:
  explicit AsyncRwLock(T value) : value_(std::move(value)) {}
  AsyncRwLock(const AsyncRwLock&) = delete;
  AsyncRwLock& operator=(const AsyncRwLock&) = delete;

  template <bool Exclusive>
  class Guard {
   public:
    using Access = std::conditional_t<Exclusive, T, const T>;

    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = std::exchange(other.lock_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    Access& operator*() const { return lock_->value_; }
    Access* operator->() const { return &lock_->value_; }

   private:
    friend class AsyncRwLock;
    explicit Guard(AsyncRwLock& lock) : lock_(&lock) {}
    void release() noexcept {
      if (lock_) std::exchange(lock_, nullptr)->release(Exclusive ? Kind::Write : Kind::Read);
    }

    AsyncRwLock* lock_;
  };
  using ReadGuard = Guard<false>;
  using WriteGuard = Guard<true>;

  asio::awaitable<ReadGuard> read() {
    co_await acquire(Kind::Read);
    co_return ReadGuard(*this);
  }

  asio::awaitable<WriteGuard> write() {
    co_await acquire(Kind::Write);
    co_return WriteGuard(*this);
  }

  // Tasks queued for the lock; what a test waits on before it lets the holder go.
  std::size_t waiting() const {
    std::lock_guard guard(mutex_);
    return waiters_.size();
  }

 private:
  // A queued task. When the lock passes to it, it is already the owner; it only has to resume.
  struct Waiter {
    explicit Waiter(Kind k) : kind(k) {}
    virtual ~Waiter() = default;
    virtual void wake(AsyncRwLock& lock) = 0;
    Kind kind;
  };

  // Hands the ownership back if the woken task is destroyed before it runs (its executor shut
  // down), so the lock is never left held by nobody.
  class Handover {
   public:
    Handover(AsyncRwLock& lock, Kind kind) : lock_(&lock), kind_(kind) {}
    Handover(Handover&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)), kind_(other.kind_) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;
    Handover& operator=(Handover&&) = delete;
    ~Handover() {
      if (lock_) lock_->release(kind_);
    }
    void complete() { lock_ = nullptr; }

   private:
    AsyncRwLock* lock_;
    Kind kind_;
  };

  template <class Handler>
  struct WaiterFor final : Waiter {
    WaiterFor(Kind k, Handler h)
        : Waiter(k), handler(std::move(h)), work(asio::make_work_guard(asio::get_associated_executor(handler))) {}

    void wake(AsyncRwLock& lock) override {
      auto executor = work.get_executor();
      asio::post(executor, [handover = Handover(lock, this->kind), handler = std::move(handler)]() mutable {
        handover.complete();
        std::move(handler)();
      });
    }

    Handler handler;
    asio::executor_work_guard<asio::associated_executor_t<Handler>> work;
  };

  asio::awaitable<void> acquire(Kind kind) {
    if (try_acquire(kind)) co_return;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, kind](auto handler) { enqueue(kind, std::move(handler)); }, asio::use_awaitable);
  }

  // Anyone already waiting goes first, so a newcomer never overtakes a queued writer.
  bool grantable(Kind kind) const {
    if (writer_ || !waiters_.empty()) return false;
    return kind == Kind::Read || readers_ == 0;
  }

  void grant(Kind kind) {
    if (kind == Kind::Write) writer_ = true;
    else ++readers_;
  }

  bool try_acquire(Kind kind) {
    std::lock_guard guard(mutex_);
    if (!grantable(kind)) return false;
    grant(kind);
    return true;
  }

  template <class Handler>
  void enqueue(Kind kind, Handler handler) {
    auto waiter = std::make_unique<WaiterFor<Handler>>(kind, std::move(handler));
    {
      std::lock_guard guard(mutex_);
      // The holder may have left between the first try and now.
      if (!grantable(kind)) {
        waiters_.push_back(std::move(waiter));
        return;
      }
      grant(kind);
    }
    waiter->wake(*this);
  }

  void release(Kind kind) noexcept {
    std::vector<std::unique_ptr<Waiter>> woken;
    {
      std::lock_guard guard(mutex_);
      if (kind == Kind::Write) writer_ = false;
      else --readers_;
      if (readers_ == 0 && !writer_ && !waiters_.empty()) {
        if (waiters_.front()->kind == Kind::Write) {
          writer_ = true;
          woken.push_back(std::move(waiters_.front()));
          waiters_.pop_front();
        } else {
          while (!waiters_.empty() && waiters_.front()->kind == Kind::Read) {
            ++readers_;
            woken.push_back(std::move(waiters_.front()));
            waiters_.pop_front();
          }
        }
      }
    }
    for (auto& waiter : woken) waiter->wake(*this);
  }

  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<Waiter>> waiters_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  T value_;
};

}  // namespace vexo::platform
