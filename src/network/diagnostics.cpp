#include "src/network/diagnostics.hpp"

#include <cstdio>
#include <string>

namespace vexo::network {
namespace {

void write_line(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text) += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void network_log(std::string_view text) { write_line("[vexo-network] ", text); }
void db_log(std::string_view text) { write_line("[vexo-db] ", text); }

}  // namespace vexo::network
