#pragma once

#include <string>

#include "platform/shell/reply.hpp"
#include "platform/shell/state_registry.hpp"

namespace vexo::platform {

class Runtime;

// One call from the page, after the key check: its name, its argument object, the shared state
// and the reply channel. A handler that takes the call moves `reply` out of it.
struct Invocation {
  std::string name;
  Json args;
  Reply reply;
  const StateRegistry* states = nullptr;
  Runtime* runtime = nullptr;

  template <class T>
  std::shared_ptr<T> state() const {
    return states ? states->get<T>() : nullptr;
  }
};

// The program's own commands. Returns true when it took the call (and its reply).
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace vexo::platform
