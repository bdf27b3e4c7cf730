#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexo::platform {

// One file of the interface as compiled in: its path ("/index.html", "/_app/..."), its media
// type, and its bytes Brotli-compressed.
struct Asset {
  std::string_view path;
  std::string_view mime;
  std::string_view compressed;
  std::size_t size;
};

// The table the build generates from the interface's output folder.
extern const std::span<const Asset> kAssets;

struct ServedAsset {
  std::string_view mime;
  std::string body;
};

// Resolves a request path against the table, decompressing on demand. History-style paths
// (no file extension) fall back to "/index.html"; anything else unknown is empty.
std::optional<ServedAsset> serve_asset(std::span<const Asset> assets, std::string_view path);

}  // namespace vexo::platform
