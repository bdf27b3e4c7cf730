#include "src/network/diagnostics.hpp"

#include <fmt/format.h>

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

std::string logged_text(std::string_view text) {
  if (text.size() <= MAX_LOGGED_TEXT) return std::string(text);
  std::size_t cut = MAX_LOGGED_TEXT;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{}… ({} bytes)", text.substr(0, cut), text.size());
}

}  // namespace vexo::network
