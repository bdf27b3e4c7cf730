/*
 * Routes every download of a web context into the user's download folder. watch_download hooks
 * each new download. decide_destination picks an unused file name there and forbids overwriting.
 * report_failure turns a failed save into a call to the page, passing the file name and a reason
 * read from the folder itself.
 */
#include "platform/webview_gtk/downloads.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vexo::platform {
namespace {

// Keeps the part after the last slash or backslash and drops control bytes, e.g.
// "a\\b/results.txt" gives "results.txt". An empty result, "." or ".." becomes "download".
std::string safe_file_name(std::string_view suggested) {
  auto slash = suggested.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::filesystem::path download_folder() {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// Only the last component of the suggested name counts, so a name never points outside the folder.
std::filesystem::path unused_download_path(const std::filesystem::path& folder, std::string_view suggested_name) {
  std::filesystem::path name = safe_file_name(suggested_name);
  std::string stem = name.stem().string();
  std::string extension = name.extension().string();
  auto taken = [&](const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status counts a dangling symlink as taken, so a download is never written through a
    // link.
    auto type = std::filesystem::symlink_status(path, ec).type();
    // An unreadable folder ends the search; writing there then fails rather than overwrites.
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
  };
  std::filesystem::path candidate = folder / name;
  // E.g. if "results.txt" and "results (1).txt" both exist, n reaches 2 and the result is "results
  // (2).txt".
  for (int n = 1; taken(candidate); ++n) candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  return candidate;
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
  std::filesystem::path folder = download_folder();
  std::error_code ec;
  // A failure to create the folder is ignored here; the write then fails and report_failure
  // explains why.
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path target = unused_download_path(folder, suggested_filename ? suggested_filename : "");
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    // A path that cannot become a file URI leaves no destination, so the download is cancelled
    // instead.
    webkit_download_cancel(download);
    return TRUE;
  }
  // Refuses a file that appears between the name check and the write.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// WebKit says only that the load was cancelled when the file cannot be written: the folder itself
// tells why.
std::string failure_reason(const std::filesystem::path& folder, WebKitDownload* download, const GError* error) {
  struct statvfs disk {};
  // Checked in order: read-only mount, no space, no write permission, then WebKit's own message as
  // the fallback.
  if (statvfs(folder.c_str(), &disk) == 0) {
    if ((disk.f_flag & ST_RDONLY) != 0) return "the folder " + folder.string() + " is read-only";
    WebKitURIResponse* response = webkit_download_get_response(download);
    guint64 size = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    guint64 free = static_cast<guint64>(disk.f_bavail) * disk.f_frsize;
    // An unknown length gives size 0, so only an empty disk counts as full then. With a known
    // length, e.g. 500 MB expected and 200 MB free, the folder is reported full.
    if (free == 0 || free < size) return "the folder " + folder.string() + " is full";
  }
  if (access(folder.c_str(), W_OK) != 0)
    return "the folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  return error->message;
}

// The page learns of a download that could not be saved (a full or read-only folder) from
// `globalThis.__VEXO_DOWNLOAD_FAILED__(file name, reason)`, to tell the user.
void report_failure(WebKitDownload* download, GError* error, gpointer) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return;
  std::filesystem::path target;
  if (const gchar* destination = webkit_download_get_destination(download)) {
    if (gchar* path = g_filename_from_uri(destination, nullptr, nullptr)) {
      target = path;
      g_free(path);
    }
  }
  std::string name = target.empty() ? "download" : target.filename().string();
  // With no destination there is no folder to examine, so WebKit's message is sent as it is.
  std::string reason = target.empty() ? error->message : failure_reason(target.parent_path(), download, error);
  using nlohmann::json;
  // Both values are JSON-encoded into string literals. The reason replaces invalid UTF-8 instead
  // of throwing, and ?. skips the call when the page defines no handler.
  std::string script = "globalThis.__VEXO_DOWNLOAD_FAILED__?.(" + json(name).dump() + ", " +
                       json(reason).dump(-1, ' ', false, json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void watch_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(report_failure), nullptr);
}

}  // namespace

void save_downloads_in_download_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(watch_download), nullptr);
}

}  // namespace vexo::platform
