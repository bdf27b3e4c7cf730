/*
 * Lets any thread post work to the thread that owns GLib's default main context. Work from other
 * threads collects in a shared queue under a mutex, and one idle callback drains it on the main
 * loop.
 */
#include "platform/webview_gtk/main_thread.hpp"

#include <mutex>
#include <vector>

#include <glib.h>

namespace vexo::platform {
namespace {

std::mutex queue_mutex;
std::vector<std::function<void()>> queued;

gboolean run_queued(gpointer) {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(queue_mutex);
    batch.swap(queued);
  }
  // Tasks run outside the lock. A task that posts another finds the queue empty and schedules a
  // fresh idle, so it cannot deadlock on the mutex.
  for (auto& task : batch) task();
  // The idle source runs once; `on_main_thread` adds a new one when the next task finds the queue
  // empty.
  return G_SOURCE_REMOVE;
}

}  // namespace

void on_main_thread(std::function<void()> task) {
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(queue_mutex);
    wake = queued.empty();
    queued.push_back(std::move(task));
  }
  // One wake-up serves everything queued until the loop gets to it.
  if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, nullptr, nullptr);
}

}  // namespace vexo::platform
