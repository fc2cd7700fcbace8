// Wherever an image, a frame or a video is read, a name that is not a
// regular file (a FIFO, a device, a socket, or a link to one) is refused by
// name at once: opening a FIFO waits for a writer for good, and a device
// such as /dev/zero never ends. Every run is under a hang guard, so that a
// run that waits fails its case instead of stalling the suite.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "images/image_io.h"
#include "run_brivane.h"

namespace {

namespace fs = std::filesystem;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);  // the socket file stays
}

// Lets go of whatever a run left waiting on a FIFO (a reader blocked in its
// open gets a writer, then the end of the data).
void ReleaseFifos(const ScratchDir& dir) {
  for (const std::string& name : dir.Files()) {
    if (!fs::is_fifo(dir / name)) continue;
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
}

void WriteFrame(const std::string& path) {
  brivane_cli::Image image;
  image.Allocate(64, 36, 3, brivane_cli::SampleType::kUInt8);
  brivane_cli::WriteImage(path, image);
}

TEST(SpecialFilesTest, NamesThatAreNotFilesAreRefusedByNameAtOnce) {
  ScratchDir dir;
  WriteFrame(dir / "still.png");
  for (const char* sequence : {"fifo-seq", "zero-seq", "frames", "urandom-out", "join"})
    for (int frame = 0; frame <= 2; ++frame) WriteFrame(dir / (std::string(sequence) + ".000" + std::to_string(frame) + ".png"));
  fs::remove(dir / "fifo-seq.0001.png");
  MakeFifo(dir / "fifo-seq.0001.png");
  fs::remove(dir / "zero-seq.0002.png");
  fs::create_symlink("/dev/zero", dir / "zero-seq.0002.png");
  fs::remove(dir / "frames.0001.png");
  MakeFifo(dir / "frames.0001.png");
  fs::remove(dir / "urandom-out.0000.png");
  fs::create_symlink("/dev/urandom", dir / "urandom-out.0000.png");
  fs::remove(dir / "join.0001.png");
  MakeFifo(dir / "join.0001.png");
  MakeFifo(dir / "fifo.png");
  MakeFifo(dir / "fifo.mp4");
  fs::create_symlink("/dev/zero", dir / "zero.png");
  fs::create_symlink("/dev/zero", dir / "zero.mp4");
  MakeSocket(dir / "socket.png");
  const std::vector<std::string> before = dir.Files();

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string notAnImage = ", not an image file";
  const std::vector<Case> cases = {
      {{"render", "--input", dir / "fifo.png", "--checksum"},
       "input '" + dir / "fifo.png" + "' is a FIFO (named pipe)" + notAnImage},
      {{"render", "--input", dir / "zero.png", "--checksum"},
       "input '" + dir / "zero.png" + "' is a link to a device" + notAnImage},
      {{"render", "--input", "/dev/zero", "--checksum"}, "input '/dev/zero' is a device" + notAnImage},
      {{"render", "--input", dir / "socket.png", "--checksum"},
       "input '" + dir / "socket.png" + "' is a socket" + notAnImage},
      {{"render", "--input", dir / "fifo-seq.%04d.png", "--checksum"},
       "input '" + dir / "fifo-seq.0001.png" + "' is a FIFO (named pipe)" + notAnImage},
      {{"render", "--input", dir / "zero-seq.%04d.png", "--checksum"},
       "input '" + dir / "zero-seq.0002.png" + "' is a link to a device" + notAnImage},
      {{"render", "--input", dir / "fifo.mp4", "--checksum"},
       "input '" + dir / "fifo.mp4" + "' is a FIFO (named pipe), not a video file"},
      {{"render", "--input", dir / "zero.mp4", "--checksum"},
       "input '" + dir / "zero.mp4" + "' is a link to a device, not a video file"},
      {{"render", "--size", "64x36", "--frames", "0-2", "--skip-existing", "--out", dir / "frames.%04d.png"},
       "--skip-existing cannot check frame 1: '" + dir / "frames.0001.png" + "' is a FIFO (named pipe)" + notAnImage},
      {{"render", "--size", "64x36", "--frames", "0-2", "--skip-existing", "--out", dir / "urandom-out.%04d.png"},
       "--skip-existing cannot check frame 0: '" + dir / "urandom-out.0000.png" + "' is a link to a device" +
           notAnImage},
      {{"assemble", dir / "join.%04d.png", "--out", dir / "joined.mp4"},
       "input '" + dir / "join.0001.png" + "' is a FIFO (named pipe)" + notAnImage},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult run = RunBrivane(c.args, {.env = {}, .signalWhen = {}, .hangGuardSeconds = 20});
    ReleaseFifos(dir);
    if (run.hung) {
      ADD_FAILURE() << "still running after 20 s";
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "brivane: error: " + c.message + "\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(dir.Files(), before);  // nothing written, nothing replaced
    EXPECT_TRUE(fs::is_fifo(dir / "frames.0001.png"));
  }
}

}  // namespace
