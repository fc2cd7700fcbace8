// The built program writing to a disk that is really full: a small tmpfs,
// mounted for the test and filled nearly to the brim. Every output must fail
// with exit 1 and one line, leave the old file byte-identical and no
// temporary file. Mounting needs root (or CAP_SYS_ADMIN): where it is
// refused the tests are skipped, saying so.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "images/image_io.h"
#include "platform/process.h"
#include "output_checks.h"
#include "run_brivane.h"
#include "platform/sha256.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ReadBytes;
using cli_test::ScratchDir;

// A 2 MB tmpfs on a fresh folder, unmounted (lazily, should a file still be
// open) and removed with the object.
class SmallDisk {
 public:
  SmallDisk() : folder_(scratch_ / "disk") {
    std::filesystem::create_directory(folder_);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") == 0) mounted_ = true;
    else refusal_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& refusal() const { return refusal_; }
  std::string operator/(const std::string& name) const { return folder_ + "/" + name; }

  // Fills the disk until no more than `room` bytes are left.
  void FillLeaving(uint64_t room) {
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder_.c_str(), &info), 0);
    const uint64_t free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    ASSERT_GT(free, room);
    std::ofstream fill(*this / "fill", std::ios::binary);
    const std::string block(4096, '\0');
    for (uint64_t left = free - room; left > 0;) {
      const uint64_t size = std::min<uint64_t>(left, block.size());
      fill.write(block.data(), static_cast<std::streamsize>(size));
      left -= size;
    }
    fill.close();
    ASSERT_TRUE(fill) << "the filling file itself did not fit";
  }

  std::vector<std::string> TemporaryFiles() const { return cli_test::TemporaryFilesIn(folder_); }

 private:
  ScratchDir scratch_;
  std::string folder_;
  bool mounted_ = false;
  std::string refusal_;
};

#define MOUNT_OR_SKIP(disk)                                                                                  \
  if (!(disk).mounted())                                                                                     \
  GTEST_SKIP() << "cannot mount a tmpfs to fill (" << (disk).refusal()                                       \
               << "): the full-disk tests need root or CAP_SYS_ADMIN"

void ExpectOneErrorLineNaming(const RunResult& run, const std::string& output) {
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find(output), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find(".partial-"), std::string::npos) << lines[0];
}

// Each format over a good old file, with less room left than the new file
// needs: the old file survives whole.
TEST(FullDiskTest, AnOutputThatDoesNotFitLeavesTheOldFile) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    bool video;
  };
  const std::vector<Case> cases = {
      {"old.png", {"--frame", "5"}, false}, {"old.jpg", {"--frame", "5"}, false},
      {"old.tif", {"--frame", "5"}, false}, {"old.exr", {"--frame", "5"}, false},
      {"old.mp4", {"--frames", "30"}, true},  {"old.webm", {"--frames", "30"}, true},
      {"old.mov", {"--frames", "30"}, true},  {"old.gif", {"--frames", "30"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.video && !brivane_cli::FindOnPath("ffmpeg")) continue;
    SmallDisk disk;
    MOUNT_OR_SKIP(disk);
    const std::string output = disk / c.name;
    std::vector<std::string> args = {"render", "--size", "200x200", "--amount", "3000", "--quiet", "-o", output};
    const RunResult first = RunBrivane(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string oldBytes = ReadBytes(output);
    disk.FillLeaving(8 * 1024);
    args.insert(args.end(), c.frames.begin(), c.frames.end());
    const RunResult run = RunBrivane(args);
    ExpectOneErrorLineNaming(run, output);
    EXPECT_TRUE(ReadBytes(output) == oldBytes) << "the old file changed (" << ReadBytes(output).size() << " bytes)";
    EXPECT_EQ(disk.TemporaryFiles(), std::vector<std::string>{});
  }
}

// A long sequence onto a disk with room for a few frames: the frames that
// fit are whole and as rendered, the run stops at the first that does not.
TEST(FullDiskTest, ASequenceStopsAtTheFirstFrameThatDoesNotFit) {
  SmallDisk disk;
  MOUNT_OR_SKIP(disk);
  disk.FillLeaving(400 * 1024);
  const std::string pattern = disk / "s.%04d.png";
  const RunResult run =
      RunBrivane({"render", "--size", "200x200", "--amount", "3000", "--frames", "100", "--checksum", "--quiet", "-o", pattern});
  // A checksum line follows its frame's write: none for the frame that failed.
  const std::vector<std::string> checksums = Lines(run.out);
  ASSERT_GE(checksums.size(), 1u) << run.err;
  const size_t written = checksums.size();
  char failing[32];
  std::snprintf(failing, sizeof failing, "s.%04zu.png", written);
  ExpectOneErrorLineNaming(run, disk / failing);
  EXPECT_EQ(disk.TemporaryFiles(), std::vector<std::string>{});
  for (size_t frame = 0; frame <= written; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "s.%04zu.png", frame);
    SCOPED_TRACE(name);
    const bool exists = std::filesystem::exists(disk / name);
    ASSERT_EQ(exists, frame < written);
    if (!exists) continue;
    const RunResult read = RunBrivane({"render", "--input", disk / name, "--amount", "0", "--checksum", "--quiet"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out.substr(read.out.find(' ')), checksums[frame].substr(checksums[frame].find(' ')) + "\n");
  }
}

}  // namespace
