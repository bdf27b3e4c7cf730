#pragma once
// Asynchronous reader/writer lock around one value. IMPLEMENTATION PENDING (native-core helper).
//
// Waiters are served in arrival order; a waiting writer holds back readers that arrive after it,
// so writers never starve. A task that waits yields its thread and resumes on its own executor,
// so the lock needs no executor of its own and can be made before the runtime exists.
//
//   AsyncRwLock<NetworkState> state{NetworkState{}};
//   { auto r = co_await state.read();  copy = *r; }            // shared
//   { auto w = co_await state.write(); w->connected = true; }  // exclusive
//
// Guards release on destruction and are move-only.
namespace vexo::platform {
template <class T>
class AsyncRwLock;
}
