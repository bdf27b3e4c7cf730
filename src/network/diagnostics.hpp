#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexo::network {

// One diagnostic line on standard error under its subsystem's prefix ("[vexo-network] ",
// "[vexo-db] "), written whole so that lines of concurrent tasks never interleave.
void network_log(std::string_view text);
void db_log(std::string_view text);

// The most of a peer's text that a diagnostic line quotes: a peer may send lines of megabytes.
inline constexpr std::size_t MAX_LOGGED_TEXT = 1024;

// `text` whole when it fits in MAX_LOGGED_TEXT bytes; else its first MAX_LOGGED_TEXT bytes or
// fewer, cut before a character of UTF-8, then "… ({size} bytes)".
std::string logged_text(std::string_view text);

}  // namespace vexo::network
