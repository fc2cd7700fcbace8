// A write that fails anywhere on the way to the disk fails the run: the
// render command runs in-process with file calls that fail one chosen call
// (the k-th write, the flush, the close, the rename), for each image format,
// a sequence and a video. Every case must end with exit 1, one error line
// naming the output, the old file byte-identical and no temporary file left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/brivane_main.h"
#include "files/file_calls.h"
#include "platform/process.h"
#include "output_checks.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

using cli_test::Lines;
using cli_test::ReadBytes;
using cli_test::ScratchDir;

enum class Call { kCreate, kWrite, kSync, kClose, kReplace };

// The system's calls, but the `nth` call of kind `call` fails with `error`.
// A failing close still closes; every other failing call does nothing.
class FailingFileCalls : public FileCalls {
 public:
  FailingFileCalls(Call call, int nth, int error) : call_(call), nth_(nth), error_(error) {}
  bool fired() const { return fired_; }

  int Create(const std::string& path, int& handle) override {
    return Fails(Call::kCreate) ? error_ : system_.Create(path, handle);
  }
  int OpenExisting(const std::string& path, int& handle) override { return system_.OpenExisting(path, handle); }
  int Write(int handle, const void* bytes, size_t size, size_t& written) override {
    written = 0;
    return Fails(Call::kWrite) ? error_ : system_.Write(handle, bytes, size, written);
  }
  int Sync(int handle) override { return Fails(Call::kSync) ? error_ : system_.Sync(handle); }
  int Close(int handle) override {
    const int result = system_.Close(handle);
    return Fails(Call::kClose) ? error_ : result;
  }
  int Replace(const std::string& from, const std::string& to) override {
    return Fails(Call::kReplace) ? error_ : system_.Replace(from, to);
  }
  int SyncFolder(const std::string& folder) override { return system_.SyncFolder(folder); }
  int Remove(const std::string& path) override { return system_.Remove(path); }

 private:
  bool Fails(Call call) {
    if (call != call_ || ++seen_ != nth_) return false;
    fired_ = true;
    return true;
  }

  FileCalls& system_ = SystemFileCalls();
  Call call_;
  int nth_;
  int error_;
  int seen_ = 0;
  bool fired_ = false;
};

struct RunResult {
  int exitCode = -1;
  std::string err;
  std::string out;
};

// `brivane --plugin PLUGIN render ARGS --quiet`, in-process.
RunResult RunInProcess(std::vector<std::string> args) {
  args.insert(args.begin(), {"brivane", "--plugin", BRIVANE_PLUGIN_PATH, "render", "--quiet"});
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  RunResult result;
  result.exitCode = RunBrivane(static_cast<int>(argv.size()), argv.data());
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

bool AnyTemporaryFile(const ScratchDir& dir) { return !cli_test::TemporaryFilesIn(dir.path()).empty(); }

// Exit 1, exactly one line that names `output` with the failure's reason
// (never the temporary name), the old file as it was, nothing else left.
void ExpectFailedCleanly(const RunResult& run, const std::string& output, int error, const std::string& oldBytes,
                         const ScratchDir& dir) {
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find("'" + output + "'"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(std::strerror(error)), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find(".partial-"), std::string::npos) << lines[0];
  EXPECT_TRUE(ReadBytes(output) == oldBytes) << "the old file changed";
  EXPECT_FALSE(AnyTemporaryFile(dir));
}

struct Fault {
  const char* name;
  Call call;
  int nth;
  int error;
};

// The first and a later write (a 640x480 frame takes several), the flush,
// the close (where a network file system reports a lost write) and the rename.
constexpr Fault kFaults[] = {
    {"first write", Call::kWrite, 1, ENOSPC}, {"second write", Call::kWrite, 2, ENOSPC},
    {"flush", Call::kSync, 1, EIO},           {"close", Call::kClose, 1, EDQUOT},
    {"rename", Call::kReplace, 1, EACCES},
};

TEST(WriteFailureTest, AnImageFailingAnywhereLeavesTheOldOneAndNoTemporaryFile) {
  ScratchDir dir;
  for (const char* name : {"old.png", "old.jpg", "old.tif", "old.exr"}) {
    const std::string output = dir / name;
    ASSERT_EQ(RunInProcess({"--size", "640x480", "--amount", "3000", "--out", output}).exitCode, 0);
    const std::string oldBytes = ReadBytes(output);
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(std::string(name) + ", " + fault.name);
      FailingFileCalls calls(fault.call, fault.nth, fault.error);
      ScopedFileCalls scoped(calls);
      const RunResult run = RunInProcess({"--size", "640x480", "--amount", "3000", "--frame", "7", "--out", output});
      ASSERT_TRUE(calls.fired()) << "the fault was never reached";
      ExpectFailedCleanly(run, output, fault.error, oldBytes, dir);
    }
  }
}

// Frames before the failing one stay whole; the failing frame's old file
// stays; the run stops there.
TEST(WriteFailureTest, ASequenceStopsAtTheFrameThatFails) {
  ScratchDir dir;
  const std::string pattern = dir / "s.%04d.png";
  ASSERT_EQ(RunInProcess({"--size", "64x48", "--amount", "0", "--frames", "2-3", "--out", pattern}).exitCode, 0);
  const std::string oldFrame2 = ReadBytes(dir / "s.0002.png"), oldFrame3 = ReadBytes(dir / "s.0003.png");
  FailingFileCalls calls(Call::kWrite, 3, ENOSPC);  // one write per small frame: frame 2's
  ScopedFileCalls scoped(calls);
  const RunResult run = RunInProcess({"--size", "64x48", "--frames", "0-5", "--out", pattern});
  ASSERT_TRUE(calls.fired());
  ExpectFailedCleanly(run, dir / "s.0002.png", ENOSPC, oldFrame2, dir);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.0000.png", "s.0001.png", "s.0002.png", "s.0003.png"}));
  EXPECT_TRUE(ReadBytes(dir / "s.0003.png") == oldFrame3) << "the run went on past frame 2";
}

// A checksum line stands for a frame on the disk: none for the frame whose
// write failed, nor for any frame of a video that was not finished.
TEST(WriteFailureTest, NoChecksumIsPrintedForAFrameThatWasNotWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Fault fault;
    std::vector<std::string> printedFrames;
  };
  ScratchDir dir;
  const std::vector<Case> cases = {
      {"sequence", {"--size", "64x48", "--frames", "0-5", "--out", dir / "s.%04d.png"}, {"", Call::kWrite, 3, ENOSPC},
       {"0", "1"}},
      {"image", {"--size", "64x48", "--frame", "4", "--out", dir / "one.png"}, {"", Call::kSync, 1, EIO}, {}},
      {"video", {"--size", "64x48", "--frames", "4", "--out", dir / "v.mp4"}, {"", Call::kReplace, 1, EACCES}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "video" && !FindOnPath("ffmpeg")) continue;
    FailingFileCalls calls(c.fault.call, c.fault.nth, c.fault.error);
    ScopedFileCalls scoped(calls);
    std::vector<std::string> args = c.args;
    args.push_back("--checksum");
    const RunResult run = RunInProcess(args);
    ASSERT_TRUE(calls.fired());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    std::vector<std::string> printed;
    for (const std::string& line : Lines(run.out)) printed.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(printed, c.printedFrames) << run.out;
  }
}

// ffmpeg writes the temporary file itself; the flush and the rename are ours.
TEST(WriteFailureTest, AVideoFailingToReachTheDiskLeavesTheOldOne) {
  if (!FindOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDir dir;
  const std::string output = dir / "old.mp4";
  ASSERT_EQ(RunInProcess({"--size", "64x48", "--frames", "3", "--out", output}).exitCode, 0);
  const std::string oldBytes = ReadBytes(output);
  for (const Fault& fault : {Fault{"flush", Call::kSync, 1, ENOSPC}, Fault{"close", Call::kClose, 1, EIO},
                             Fault{"rename", Call::kReplace, 1, EACCES}}) {
    SCOPED_TRACE(fault.name);
    FailingFileCalls calls(fault.call, fault.nth, fault.error);
    ScopedFileCalls scoped(calls);
    const RunResult run = RunInProcess({"--size", "64x48", "--frames", "5", "--amount", "3000", "--out", output});
    ASSERT_TRUE(calls.fired());
    ExpectFailedCleanly(run, output, fault.error, oldBytes, dir);
  }
}

// The few formats whose writer cannot write to memory (SGI here) encode into
// a private folder under TMPDIR and are read back: the file still arrives
// whole and as rendered, the private folder goes, and where it cannot be
// made the run fails cleanly.
TEST(WriteFailureTest, AFormatWithoutAMemoryWriterGoesThroughAPrivateFolder) {
  ScratchDir dir, tmp;
  const std::string output = dir / "f.sgi";
  cli_test::RunOptions privateTmp, missingTmp;
  privateTmp.env = {{"TMPDIR", tmp.path()}};
  missingTmp.env = {{"TMPDIR", tmp / "missing"}};
  const cli_test::RunResult write =
      cli_test::RunBrivane({"render", "--size", "40x30", "--checksum", "--quiet", "--out", output}, privateTmp);
  ASSERT_EQ(write.exitCode, 0) << write.err;
  const cli_test::RunResult read =
      cli_test::RunBrivane({"render", "--input", output, "--amount", "0", "--checksum", "--quiet"});
  EXPECT_EQ(read.out, write.out);
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{});

  const std::string oldBytes = ReadBytes(output);
  const cli_test::RunResult refused =
      cli_test::RunBrivane({"render", "--size", "40x30", "--frame", "3", "--quiet", "--out", output}, missingTmp);
  EXPECT_EQ(refused.exitCode, 1);
  ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("'" + output + "'"), std::string::npos) << refused.err;
  EXPECT_TRUE(ReadBytes(output) == oldBytes);
  EXPECT_FALSE(AnyTemporaryFile(dir));
}

}  // namespace
}  // namespace brivane_cli
