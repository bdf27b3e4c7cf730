#pragma once

namespace vexo::network {

// Raises this process's soft limit of open descriptors to its hard limit, so that a host serves
// as many connections as the system lets it rather than the usual 1,024. Leaves the limit as it
// was when the system refuses.
void raise_descriptor_limit();

}  // namespace vexo::network
