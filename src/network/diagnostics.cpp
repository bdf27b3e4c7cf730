/*
 * Writes prefixed diagnostic lines to standard error and shortens a peer's long text before it is
 * quoted in them.
 */
#include "src/network/diagnostics.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "platform/text/utf8_decode.hpp"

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
  // For example, 5,000 bytes of text keep at most their first 1,024 bytes, trimmed back by
  // utf8_cut, then '… (5000 bytes)'.
  return fmt::format("{}… ({} bytes)", text.substr(0, platform::utf8_cut(text, MAX_LOGGED_TEXT)), text.size());
}

}  // namespace vexo::network
