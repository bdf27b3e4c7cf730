#pragma once

#include <webkit2/webkit2.h>

namespace vexo::platform {

// Every download of the context goes into the user's download folder (XDG, else ~/Downloads)
// under its suggested name, never over an existing file: "results.txt", then "results (1).txt",
// "results (2).txt", …
void save_downloads_in_download_folder(WebKitWebContext* context);

}  // namespace vexo::platform
