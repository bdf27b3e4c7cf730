#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// The program serves its interface under a scheme of its own, on one origin.
inline constexpr std::string_view kAppScheme = "vexo";
inline constexpr std::string_view kAppOrigin = "vexo://app";
// The user-script allow list pattern for that origin.
inline constexpr std::string_view kAppPagesPattern = "vexo://app/*";

// The address of one of the interface's files, e.g. "help.html" → "vexo://app/help.html". The
// start page "index.html" is the origin's root, "vexo://app/", as the interface's router expects.
std::string app_uri(std::string_view page);

// True for an address on the program's own origin.
bool is_own_uri(std::string_view uri);

// Where a frame of the window may go: the program's own pages, the blank and srcdoc pages, and
// blob: addresses minted by the program's own pages (printing and downloads use them).
bool is_permitted_navigation(std::string_view uri);

}  // namespace vexo::platform
