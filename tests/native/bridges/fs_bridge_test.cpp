/*
 * Tests the file bridge's reads. Only paths in the picked set are served, text is decoded and
 * split into lines, and raw bytes come back unchanged. Operations without a use here answer fixed
 * refusals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bridges/bridges.hpp"
#include "tests/native/bridges/bridge_harness.hpp"
#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {
namespace {

// The single refusal text every unpicked path must produce, whatever the operation.
constexpr const char* kRefused = "Only a file picked in the open dialog can be read";

class FsBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.add(platform::make_fs_bridge()); }

  // Binary mode writes the bytes exactly as given, with no line-ending translation.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Outcome fs(const std::string& operation, const std::filesystem::path& path) {
    return harness.call("plugin:fs|" + operation, {{"path", path.string()}});
  }

  TempDir dir;
  BridgeHarness harness;
};

TEST_F(FsBridgeTest, ReadsAPickedFileAsText) {
  auto path = write("athletes.csv", "\xEF\xBB\xBFSurname,Forename\r\nM\xC3\xBCller,J\xE9r\xF4me\n");
  harness.picked().add(path);
  // The text read drops the leading byte-order mark, keeps CR LF, and gives each byte that is not
  // valid UTF-8 as the replacement character.
  EXPECT_EQ(value_of(fs("read_text_file", path)), "Surname,Forename\r\nM\xC3\xBCller,J\xEF\xBF\xBDr\xEF\xBF\xBDme\n");
  EXPECT_EQ(value_of(fs("read_text_file_lines", path)),
            Json::array({"Surname,Forename", "M\xC3\xBCller,J\xEF\xBF\xBDr\xEF\xBF\xBDme"}));
  // read_file returns the raw bytes: 3 for the mark, 18 for the first line with CR LF, and 15 for
  // the second, where each invalid byte counts once, for a total of 36.
  EXPECT_EQ(value_of(fs("read_file", path)).size(), 36u);
  EXPECT_EQ(value_of(fs("exists", path)), true);
}

TEST_F(FsBridgeTest, ReadsBytesUnchanged) {
  auto path = write("logo.png", std::string("\x89PNG\0\xFF", 6));
  harness.picked().add(path);
  // Bytes above 0x7F and NUL come back as numbers from 0 to 255, not as text.
  EXPECT_EQ(value_of(fs("read_file", path)), Json::array({0x89, 'P', 'N', 'G', 0, 0xFF}));
}

TEST_F(FsBridgeTest, RefusesEveryPathThatWasNotPicked) {
  auto picked = write("picked.csv", "a");
  auto other = write("other.csv", "b");
  std::filesystem::create_directory(dir.path() / "sub");
  harness.picked().add(picked);

  // Each path is unpicked in its own way: another file, the folder, a missing file, a system file,
  // the picked file's bare relative name, and a path through .. that resolves to the other file.
  const std::filesystem::path refused[] = {
      other,         dir.path(),   dir.path() / "missing.csv",
      "/etc/passwd", "picked.csv", dir.path() / "sub" / ".." / "other.csv",
  };
  for (const auto& path : refused)
    for (const char* operation : {"read_text_file", "read_file", "read_text_file_lines", "exists"})
      EXPECT_EQ(error_of(fs(operation, path)), kRefused) << operation << " " << path;
}

TEST_F(FsBridgeTest, APickedPathIsFoundByAnySpellingOfIt) {
  auto picked = write("picked.csv", "a,b");
  std::filesystem::create_directory(dir.path() / "sub");
  harness.picked().add(picked);
  // The .. spelling resolves to the picked file and is served, so the lookup does not compare the
  // raw path text.
  EXPECT_EQ(value_of(fs("read_text_file", dir.path() / "sub" / ".." / "picked.csv")), "a,b");
}

TEST_F(FsBridgeTest, APickedFileThatIsGoneAnswersTheSystemsText) {
  auto path = write("gone.csv", "a");
  harness.picked().add(path);
  std::filesystem::remove(path);
  // The picked file has been deleted. Reading gives the system message with os error 2, while
  // exists answers false instead of refusing.
  EXPECT_EQ(error_of(fs("read_text_file", path)), "Could not read the file: No such file or directory (os error 2)");
  EXPECT_EQ(value_of(fs("exists", path)), false);
}

TEST_F(FsBridgeTest, LinesSplitOnEitherLineEnding) {
  // The cases are: an empty file gives no lines, a trailing newline adds no empty last line, CR LF
  // and LF mix, leading empty lines are kept, and a leading mark is dropped.
  const std::pair<std::string, Json> cases[] = {
      {"", Json::array()},
      {"one", Json::array({"one"})},
      {"one\n", Json::array({"one"})},
      {"one\r\ntwo\nthree", Json::array({"one", "two", "three"})},
      {"\n\nx\n", Json::array({"", "", "x"})},
      {"\xEF\xBB\xBF"
       "a\r\n",
       Json::array({"a"})},
  };
  int i = 0;
  for (const auto& [bytes, lines] : cases) {
    auto path = write("lines" + std::to_string(i++) + ".txt", bytes);
    harness.picked().add(path);
    EXPECT_EQ(value_of(fs("read_text_file_lines", path)), lines) << Json(bytes).dump();
  }
}

TEST_F(FsBridgeTest, OperationsWithoutAUseHereAreRefusedClearly) {
  auto path = write("picked.csv", "a");
  harness.picked().add(path);
  EXPECT_EQ(error_of(fs("mkdir", dir.path() / "new")), "Creating folders is not supported");
  EXPECT_EQ(error_of(fs("read_dir", dir.path())), "Reading folders is not supported: only a picked file can be read");
  EXPECT_EQ(error_of(harness.call("plugin:fs|read_text_file_lines_next", {{"rid", 1}})),
            "read_text_file_lines answers every line at once; there is no next line to read");
  // write_text_file is granted but answers "not found", unlike the three refusals above, which
  // have texts of their own.
  EXPECT_EQ(error_of(fs("write_text_file", path)), "Command plugin:fs|write_text_file not found");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
  EXPECT_EQ(error_of(harness.call("plugin:fs|read_text_file", Json::object())),
            "invalid args `path` for command `read_text_file`: command read_text_file missing required key path");
}

}  // namespace
}  // namespace vexo::testing
