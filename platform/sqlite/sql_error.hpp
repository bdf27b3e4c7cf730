#pragma once

#include <stdexcept>

namespace vexo::platform {

// A failed database operation, carrying SQLite's message (or ours, for a bad argument).
class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vexo::platform
