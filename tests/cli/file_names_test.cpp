// File names are bytes on Linux: names beyond ASCII, and names that are not
// UTF-8 at all, are written and read under exactly the names given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_brivane.h"

namespace {

using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

TEST(FileNamesTest, NamesAreKeptByteForByte) {
  struct Case {
    std::string folder;
    std::string pattern;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"\xE2\x9D\x84 \xC3\xAF", "s_\xC3\xB4_%04d.png", {"s_\xC3\xB4_0000.png", "s_\xC3\xB4_0001.png"}},
      {"\xF4" "d", "s_\xF4_####.png", {"s_\xF4_0000.png", "s_\xF4_0001.png"}},  // Latin-1 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ScratchDir dir;
    std::filesystem::create_directory(dir / c.folder);
    const std::string pattern = dir / (c.folder + "/" + c.pattern);
    const RunResult write = RunBrivane({"render", "--size", "24x16", "--frames", "0-1", "--checksum", "--quiet",
                                        "--out", pattern});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir / c.folder))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.files);
    const RunResult read = RunBrivane({"render", "--input", pattern, "--amount", "0", "--checksum", "--quiet"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, write.out);
  }
}

}  // namespace
