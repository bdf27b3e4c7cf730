#include "src/lib/commands.hpp"

namespace vexo {

// Filled in with the command table.
bool dispatch_command(platform::Invocation& call) {
  (void)call;
  return false;
}

}  // namespace vexo
