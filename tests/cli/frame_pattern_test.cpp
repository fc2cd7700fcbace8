// Sequence file names: both placeholder styles, and finding a sequence's
// frames on disk.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

TEST(FramePatternTest, PlaceholdersFormatFrameNumbers) {
  struct Case {
    const char* pattern;
    int32_t frame;
    const char* name;
  };
  const Case cases[] = {{"plate.%04d.png", 7, "plate.0007.png"},
                        {"plate.####.png", 7, "plate.0007.png"},
                        {"plate.####.png", 123456, "plate.123456.png"},
                        {"shots/a_%d.exr", 42, "shots/a_42.exr"},
                        {"shots/a_%d.exr", 0, "shots/a_0.exr"},
                        {"dir.%04d/f#.tif", 3, "dir.%04d/f3.tif"},  // only the file name carries it
                        {"#####", 12, "00012"},
                        // %% is one '%', as in printf, and hides a placeholder after it.
                        {"a%%b.%04d.png", 7, "a%b.0007.png"},
                        {"100%%_####.exr", 3, "100%_0003.exr"},
                        {"x%%04d.%d.png", 5, "x%04d.5.png"},
                        {"%%%d%%.png", 9, "%9%.png"}};
  for (const Case& c : cases) {
    const auto pattern = FramePattern::Find(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->Format(c.frame), c.name) << c.pattern;
  }
  EXPECT_FALSE(FramePattern::Find("photo.png"));
  EXPECT_FALSE(FramePattern::Find("100%.png"));
  EXPECT_FALSE(FramePattern::Find("%s.png"));
  EXPECT_FALSE(FramePattern::Find("a%%04d.png"));  // a plain name: nothing to unescape
  EXPECT_THROW(FramePattern::Find("a.%04d.####.png"), CliError);
}

TEST(FramePatternTest, ExistingFramesAreThoseThePatternWouldName) {
  cli_test::ScratchDir dir;
  for (const char* name : {"plate.0003.png", "plate.0004.png", "plate.0010.png", "plate.12345.png", "plate.01.png",
                           "plate.0005.jpg", "plate.abcd.png", "other.0006.png"})
    std::ofstream(dir / name) << "x";
  const auto pattern = FramePattern::Find(dir / "plate.####.png");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->ExistingFrames(), (std::vector<int32_t>{3, 4, 10, 12345}));
  EXPECT_TRUE(FramePattern::Find(dir / "none.%04d.png")->ExistingFrames().empty());
  for (const char* name : {"100%.0002.png", "100%%.0003.png"}) std::ofstream(dir / name) << "x";
  EXPECT_EQ(FramePattern::Find(dir / "100%%.%04d.png")->ExistingFrames(), std::vector<int32_t>{2});
}

}  // namespace
}  // namespace brivane_cli
