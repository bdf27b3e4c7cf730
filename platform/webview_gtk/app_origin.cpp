/*
 * Builds and checks addresses on the program's own origin. Navigation is allowed to that origin,
 * to the blank and srcdoc pages, and to blob addresses whose inner address is on that origin.
 */
#include "platform/webview_gtk/app_origin.hpp"

namespace vexo::platform {

std::string app_uri(std::string_view page) {
  if (page.starts_with('/')) page.remove_prefix(1);
  std::string uri(kAppOrigin);
  uri += '/';
  if (page != "index.html") uri += page;
  return uri;
}

bool is_own_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  auto rest = uri.substr(kAppOrigin.size());
  // "vexo://app.evil/" or "vexo://app:1/" is another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_permitted_navigation(std::string_view uri) {
  if (is_own_uri(uri)) return true;
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_own_uri(uri.substr(kBlob.size()));
}

}  // namespace vexo::platform
