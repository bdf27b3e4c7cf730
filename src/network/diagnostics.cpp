#include "src/network/diagnostics.hpp"

#include <cstdio>
#include <string>

namespace vexo::network {

void diagnostic(std::string_view line) {
  std::string whole(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace vexo::network
