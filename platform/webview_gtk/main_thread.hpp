#pragma once

#include <functional>

namespace vexo::platform {

// Runs `task` on the thread of the GTK main loop: at once when called there, otherwise on the
// loop's next turn. Safe to call from any thread; tasks from other threads run in the order
// they were posted, many per wake-up when answers arrive faster than the loop turns.
void on_main_thread(std::function<void()> task);

}  // namespace vexo::platform
