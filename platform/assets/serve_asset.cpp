/*
 * Resolves request paths to compiled-in interface files. A query or fragment is cut off, the root
 * maps to "/index.html", the table is searched in order for an exact path, and a path without an
 * extension falls back to the index page. A match is Brotli-decoded into a buffer of its recorded
 * size; a failed decode or a size mismatch throws.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

#include "platform/assets/asset_table.hpp"

namespace vexo::platform {
namespace {

std::string decompress(const Asset& asset) {
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  auto status =
      BrotliDecoderDecompress(asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()),
                              &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  // The table is made by our own build: a bad entry is a broken build, not a user error.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
    throw std::logic_error("corrupt asset in the compiled-in table: " + std::string(asset.path));
  return out;
}

bool has_extension(std::string_view path) {
  // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path counts.
  // Only the last segment counts: "/a.b/c" has no extension.
  auto last = path.substr(path.rfind('/') + 1);
  return last.find('.') != std::string_view::npos;
}

}  // namespace

std::optional<ServedAsset> serve_asset(std::span<const Asset> assets, std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  auto find = [&](std::string_view p) {
    return std::ranges::find_if(assets, [&](const Asset& a) { return a.path == p; });
  };
  auto it = find(path);
  if (it == assets.end() && !has_extension(path)) it = find("/index.html");
  if (it == assets.end()) return std::nullopt;
  return ServedAsset{it->mime, decompress(*it)};
}

}  // namespace vexo::platform
