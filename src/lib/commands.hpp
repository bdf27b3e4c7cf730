#pragma once

#include "platform/shell/invocation.hpp"

namespace vexo {

// The program's command table. On an exact, case-sensitive match it starts the command as a
// task on the runtime and returns true at once; otherwise it leaves the call alone.
bool dispatch_command(platform::Invocation& call);

}  // namespace vexo
