// File names are bytes on Linux: names beyond ASCII, and names that are not
// UTF-8 at all, are written and read under exactly the names given; a name
// as long as the file system allows is written too, its hidden temporary
// name kept within the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "output_checks.h"
#include "files/pending_file.h"
#include "run_brivane.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

constexpr size_t kNameMax = 255;  // bytes in a name, on every Linux file system we write to

// `count` copies of `unit`.
std::string Repeated(const std::string& unit, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(FileNamesTest, NamesAreKeptByteForByte) {
  struct Case {
    std::string folder;
    std::string pattern;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"\xE2\x9D\x84 \xC3\xAF", "s_\xC3\xB4_%04d.png", {"s_\xC3\xB4_0000.png", "s_\xC3\xB4_0001.png"}},
      {"\xF4" "d", "s_\xF4_####.png", {"s_\xF4_0000.png", "s_\xF4_0001.png"}},  // Latin-1 bytes
      {"100%", "a%%b_%04d.png", {"a%b_0000.png", "a%b_0001.png"}},  // %% in a pattern is one '%'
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

// The hidden temporary name of a final name of any legal length: at most 255
// bytes, hidden, marked as partial, of the final extension, cut between
// characters, and different for every file and for every two long names
// that differ only past the cut.
TEST(FileNamesTest, TemporaryNamesStayWithinTheLimitOnNames) {
  ScratchDir dir;
  std::set<std::string> names;  // of every length up to the limit, more densely near it
  for (const std::string& unit : {std::string("n"), std::string("\xC3\xA9"), std::string("\xE2\x9D\x84"),
                                  std::string("\xF0\x9F\x8C\xA8")}) {
    for (size_t length = 4; length + 4 <= kNameMax; length += length < 200 ? 57 : 1) {
      const std::string stem = Repeated(unit, length / unit.size());
      for (const std::string& ending : {std::string(""), std::string("x")})
        if (stem.size() + ending.size() + 4 <= kNameMax) names.insert(stem + ending + ".png");
    }
  }
  std::set<std::string> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    const brivane_cli::PendingFile file(dir / name);
    const std::string temporary = std::filesystem::path(file.temporaryPath()).filename().string();
    EXPECT_LE(temporary.size(), kNameMax);
    EXPECT_EQ(temporary.front(), '.');
    EXPECT_NE(temporary.find(".partial-"), std::string::npos) << temporary;
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".png") << temporary;
    EXPECT_TRUE(IsUtf8(temporary)) << temporary;
    // What comes before the unique tag tells the names apart.
    EXPECT_TRUE(seen.insert(temporary.substr(0, temporary.find(".partial-"))).second) << temporary;
  }
  EXPECT_GT(names.size(), 100u);
}

// Frames and images named with all 255 bytes a name may have are written
// under those names and nothing else is left; a temporary file left behind
// by a run that was killed is no frame to --skip-existing.
TEST(FileNamesTest, NamesOfTheLongestLegalLengthAreWritten) {
  ScratchDir dir;
  const std::string still = Repeated("s", kNameMax - 4) + ".png";
  const std::string frame = Repeated("\xE2\x9D\x84", 82) + "%04d.png";  // 246 + 4 digits + 4: 254 bytes
  ASSERT_EQ(RunBrivane({"render", "--size", "16x12", "--quiet", "--out", dir / still}).exitCode, 0);
  const RunResult sequence =
      RunBrivane({"render", "--size", "16x12", "--quiet", "--frames", "0-2", "--checksum", "--out", dir / frame});
  ASSERT_EQ(sequence.exitCode, 0) << sequence.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{still, Repeated("\xE2\x9D\x84", 82) + "0000.png",
                                                   Repeated("\xE2\x9D\x84", 82) + "0001.png",
                                                   Repeated("\xE2\x9D\x84", 82) + "0002.png"}));

  // A killed run's leftover beside frame 1, under the name the run gave it.
  std::filesystem::remove(dir / (Repeated("\xE2\x9D\x84", 82) + "0001.png"));
  const std::string leftover =
      std::filesystem::path(brivane_cli::PendingFile(dir / (Repeated("\xE2\x9D\x84", 82) + "0001.png")).temporaryPath())
          .filename()
          .string();
  std::ofstream(dir / leftover) << "cut short";
  const RunResult resumed = RunBrivane(
      {"render", "--size", "16x12", "--quiet", "--frames", "0-2", "--checksum", "--skip-existing", "--out", dir / frame});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(resumed.out, Lines(sequence.out).at(1) + "\n");
  EXPECT_NE(resumed.err.find("2 of 3 frames already complete"), std::string::npos) << resumed.err;
}

}  // namespace
