#pragma once

#include <chrono>
#include <thread>

namespace vexo::testing {

// Asks `condition` until it holds and answers whether it did within `limit`. For a state that
// another thread reaches in its own time: a loaded machine only makes the wait longer, and the
// limit is there only so that a state never reached fails rather than hangs.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace vexo::testing
