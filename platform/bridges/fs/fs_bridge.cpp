// The "fs" bridge: reads the files that the user picked in the open dialog during this run, and
// nothing else. Reads run on the blocking pool.

#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <string>

#include "platform/bridges/bridges.hpp"
#include "platform/bridges/fs/read_file.hpp"
#include "platform/text/utf8_decode.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/shell/command_args.hpp"
#include "platform/shell/services.hpp"

namespace vexo::platform {
namespace {

// This rejection is sent for any path not recorded as picked, before anything is read.
constexpr std::string_view kOutsideScope = "Only a file picked in the open dialog can be read";

// Each byte becomes a number from 0 to 255. The unsigned cast keeps high bytes positive, so 0xFF
// gives 255 rather than -1.
Json bytes_of(const std::filesystem::path& path) {
  std::string content = read_whole_file(path);
  Json bytes = Json::array();
  for (char c : content) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

Json text_of(const std::filesystem::path& path) { return utf8_decode(read_whole_file(path)); }

// Lines without their "\n" or "\r\n"; a last line break starts no further line.
Json lines_of(const std::filesystem::path& path) {
  std::string text = utf8_decode(read_whole_file(path));
  Json lines = Json::array();
  std::string_view rest = text;
  // For example, "a\r\nb\n" gives ["a","b"], "a\n\nb" keeps its empty middle line, and an empty
  // file gives an empty array.
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(std::string(line));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return lines;
}

// The error_code overload answers false instead of throwing when the status cannot be found.
Json exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string unsupported(std::string_view operation) {
  if (operation == "mkdir") return "Creating folders is not supported";
  if (operation == "read_dir") return "Reading folders is not supported: only a picked file can be read";
  return "read_text_file_lines answers every line at once; there is no next line to read";
}

class FsBridge final : public Bridge {
 public:
  std::string_view name() const override { return "fs"; }

  void initialise(BridgeContext& context) override {
    picked_ = &context.picked_files;
    runtime_ = &context.runtime;
  }

  // The operation selects a reader. Known but unsupported operations are rejected at once, and
  // unknown ones return false without answering the reply.
  bool call(std::string_view operation, Invocation& call) override {
    using Read = Json (*)(const std::filesystem::path&);
    Read read = nullptr;
    if (operation == "read_text_file") read = text_of;
    else if (operation == "read_file") read = bytes_of;
    else if (operation == "read_text_file_lines") read = lines_of;
    else if (operation == "exists") read = exists;
    else if (operation == "mkdir" || operation == "read_dir" || operation == "read_text_file_lines_next") {
      call.reply.reject(unsupported(operation));
      return true;
    } else {
      return false;
    }

    // The path is taken from the arguments here, before the reply is moved into the pooled task,
    // which answers it from then on.
    std::filesystem::path path = CommandArgs(operation, call.args).text("path");
    asio::post(runtime_->blocking_pool(),
               [picked = picked_, read, path = std::move(path), reply = std::move(call.reply)]() mutable {
                 // The scope check runs on the pool as well, so "exists" on a path that was never
                 // picked is rejected rather than answered false. A read that throws becomes a
                 // rejection carrying its message.
                 if (!picked->contains(path)) return reply.reject(std::string(kOutsideScope));
                 try {
                   reply.resolve(read(path));
                 } catch (const std::exception& e) {
                   reply.reject(e.what());
                 }
               });
    return true;
  }

 private:
  PickedFiles* picked_ = nullptr;
  Runtime* runtime_ = nullptr;
};

}  // namespace

std::unique_ptr<Bridge> make_fs_bridge() { return std::make_unique<FsBridge>(); }

}  // namespace vexo::platform
