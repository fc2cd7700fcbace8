// The built brivane program, run as a user runs it: checksums anyone can
// reproduce, every bad input refused in one line with nothing left behind,
// Ctrl-C, video in and out, and `brivane info`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brivane_host/pixel_buffer.h"
#include "images/image_io.h"
#include "output_checks.h"
#include "platform/process.h"
#include "run_brivane.h"
#include "platform/sha256.h"

namespace {

using cli_test::Lines;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

std::vector<std::string> Render(std::vector<std::string> args) {
  args.insert(args.begin(), "render");
  return args;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The checksum of an 8-bit RGBA file, taken the way --checksum defines it:
// rows top to bottom, pixels left to right, bytes A, R, G, B.
std::string FileChecksum(const std::string& path) {
  const brivane_cli::Image image = brivane_cli::ReadImage(path);
  EXPECT_EQ(image.type, brivane_cli::SampleType::kUInt8);
  EXPECT_EQ(image.channels, 4);
  std::vector<uint8_t> canonical;
  for (size_t p = 0; p < image.u8.size(); p += 4)
    canonical.insert(canonical.end(), {image.u8[p + 3], image.u8[p], image.u8[p + 1], image.u8[p + 2]});
  return brivane_cli::Sha256Hex(canonical);
}

int ProbeFrameCount(const std::string& video) {
  const auto ffprobe = brivane_cli::FindOnPath("ffprobe");
  if (!ffprobe) return -1;
  const RunResult probe = cli_test::RunProgram(
      *ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                 "-of", "csv=p=0", "file:" + video});
  return probe.exitCode == 0 ? std::stoi(probe.out) : -1;
}

TEST(EndToEndTest, Sha256IsTheStandardDigest) {
  const std::string abc = "abc";
  EXPECT_EQ(brivane_cli::Sha256Hex({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The same frames whether rendered twice, in chunks by separate runs, or
// one alone; and stdout holds nothing but "N HEX" lines.
TEST(EndToEndTest, ChecksumsAreReproducible) {
  const std::vector<std::vector<std::string>> looks = {
      {"--size", "96x54", "--shutter-angle", "180", "--speed", "0:1,19:2.5", "--frequency", "2"},
      {"--size", "97x55", "--depth", "16", "--downsample", "2", "--pixel-aspect", "4/3", "--quality", "draft",
       "--fps", "30000/1001", "--shutter-angle", "90", "--amplitude", "4"},
  };
  // "N HEX": a frame number, one space, 64 lowercase hex digits.
  const auto isChecksumLine = [](const std::string& line) {
    const size_t space = line.find(' ');
    return space != std::string::npos && space > 0 && line.size() == space + 65 &&
           line.find_first_not_of("0123456789") == space &&
           line.find_first_not_of("0123456789abcdef", space + 1) == std::string::npos;
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look[1] + " " + look[3]);
    const auto checksum = Concat(look, {"--checksum", "--quiet"});
    const RunResult whole = RunBrivane(Render(Concat(checksum, {"--frames", "0-19"})));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<std::string> lines = Lines(whole.out);
    ASSERT_EQ(lines.size(), 20u);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(isChecksumLine(lines[i])) << lines[i];
      EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i));
    }
    EXPECT_NE(lines[0].substr(3), lines[1].substr(3)) << "the snow moves";

    EXPECT_EQ(RunBrivane(Render(Concat(checksum, {"--frames", "0-19"}))).out, whole.out) << "same command twice";
    const RunResult first = RunBrivane(Render(Concat(checksum, {"--frames", "0-9"})));
    const RunResult second = RunBrivane(Render(Concat(checksum, {"--frames", "10-19"})));
    EXPECT_EQ(first.out + second.out, whole.out) << "chunked against whole";
    EXPECT_EQ(RunBrivane(Render(Concat(checksum, {"--frame", "13"}))).out, lines[13] + "\n") << "a frame alone";
  }
}

TEST(EndToEndTest, ChecksumsHashTheWrittenPixels) {
  ScratchDir dir;
  const RunResult run = RunBrivane(Render({"--size", "40x30", "--frames", "2", "--checksum", "--quiet", "--out",
                                           dir / "f.%04d.png"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"f.0000.png", "f.0001.png"}));
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "0 " + FileChecksum(dir / "f.0000.png"));
  EXPECT_EQ(lines[1], "1 " + FileChecksum(dir / "f.0001.png"));
}

// Each bad input: one line naming the problem, its exit code, no file left.
TEST(EndToEndTest, BadInputsAreRefusedInOneLineLeavingNothing) {
  ScratchDir dir;
  {
    brivane_cli::Image image;
    image.Allocate(8, 6, 3, brivane_cli::SampleType::kUInt8);
    brivane_cli::WriteImage(dir / "good.png", image);
    brivane_cli::WriteImage(dir / "seq.0001.png", image);
    brivane_cli::WriteImage(dir / "seq.0003.png", image);
    brivane_cli::WriteImage(dir / "run.0001.png", image);
    brivane_cli::WriteImage(dir / "run.0002.png", image);
    std::ofstream(dir / "corrupt.png") << "\x89PNG\r\n\x1a\n this is not a picture";
    std::ofstream(dir / "notes.txt") << "hello";
    std::ofstream(dir / "broken.mp4") << "not a video at all";
    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    std::filesystem::create_symlink("nowhere", dir / "dangling");
  }
  const std::vector<std::string> before = dir.Files();
  const std::map<std::string, std::string> noFfmpeg = {{"PATH", dir / "no-such-folder"}};
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
    std::map<std::string, std::string> env = {};
  };
  const std::vector<Case> cases = {
      {{"--input", dir / "missing.png", "--out", dir / "o.png"}, 1, "input file '" + dir / "missing.png" + "' does not exist"},
      {{"--input", dir / "corrupt.png", "--out", dir / "o.png"}, 1, "cannot read image '" + dir / "corrupt.png"},
      {{"--input", dir / "notes.txt", "--out", dir / "o.png"}, 1, "cannot read image '" + dir / "notes.txt"},
      {{"--input", dir / "broken.mp4", "--out", dir / "o.png"}, 1, "cannot read video '" + dir / "broken.mp4"},
      {{"--input", dir / "good.png", "--out", dir / "o.xyz"}, 1, "unsupported output format '.xyz'"},
      {{"--input", dir / "good.png", "--out", dir / "o"}, 1, "unsupported output format (no extension)"},
      {{"--bogus"}, 2, "--bogus"},
      {{"--amount", "abc"}, 2, "--amount: 'abc' is not a number"},
      {{"--speed", "0:1,x"}, 2, "--speed: '0:1,x' has a keyframe 'x'"},
      {{"--speed", "5:1,2:3"}, 2, "strictly ascending"},
      {{"--frames", "9-3"}, 2, "--frames: '9-3' is a reversed frame range"},
      {{"--frames", "1", "--frame", "2"}, 2, "--frame"},
      {{"--fps", "0"}, 2, "--fps: '0'"},
      {{"--quality", "best"}, 2, "--quality"},
      {{"--depth", "12"}, 2, "--depth"},
      {{"--size", "10x10", "--input", dir / "good.png"}, 2, "--size applies only to the built-in backdrop"},
      {{"--frame", "1073741824", "--fps", "24/2"}, 2, "beyond the host's 32-bit time"},
      {{"--size", "8x8", "--out", dir / "no-folder/o.png"}, 1, "output folder '" + dir / "no-folder" + "' does not exist"},
      {{"--size", "8x8", "--out", dir / "no-folder/o.mp4"}, 1, "output folder '" + dir / "no-folder" + "' does not exist"},
      // An output folder that is not one is called what it is.
      {{"--size", "8x8", "--out", dir / "loop-a/o.png"}, 1,
       "output folder '" + dir / "loop-a" + "' is a loop of symbolic links"},
      {{"--size", "8x8", "--out", dir / "dangling/o.png"}, 1,
       "output folder '" + dir / "dangling" + "' is a symbolic link to a folder that does not exist"},
      {{"--size", "8x8", "--out", dir / "good.png/o.png"}, 1, "output folder '" + dir / "good.png" + "' is not a folder"},
      // A rate the video encoder cannot take is refused before any frame is rendered.
      {{"--size", "8x8", "--fps", "4294967295", "--out", dir / "v.mp4"}, 2,
       "--out '" + dir / "v.mp4" + "': the frame rate 4294967295/1 is beyond what the video encoder (ffmpeg) reads"},
      {{"--size", "8x8", "--fps", "120", "--out", dir / "v.gif"}, 2, "too fast for a GIF"},
      {{"--size", "8x8", "--frames", "3", "--out", dir / "o.png"}, 2, "is a single image, but 3 frames are rendered"},
      // A negative layer step sums one layer frame, so a range this long is not
      // refused for its distance from time 0 first.
      {{"--size", "8x8", "--frames", "0-2147483647", "--layer-frame-duration", "-1", "--out", dir / "o.png"}, 2,
       "is a single image, but 2147483648 frames are rendered"},
      {{"--input", dir / "seq.%04d.png"}, 1, "is missing frame 2"},
      {{"--input", dir / "run.####.png", "--frames", "0-2"}, 1, "are not all in the input, which holds frames 1-2"},
      {{"--input", dir / "nothing.####.png"}, 1, "no files match the input sequence"},
      {{"--size", "8x8", "--out", dir / "v.mp4"}, 1, "ffmpeg is not installed", noFfmpeg},
      {{"--input", dir / "broken.mp4"}, 1, "ffprobe is not installed", noFfmpeg},
      {{"--plugin", dir / "nope.so", "--size", "8x8"}, 1, "nope.so"},
      // The plug-in's own failure: its code and its message, and the outputs
      // begun are gone (a video included).
      {{"--plugin", CLI_FAILING_PLUGIN_PATH, "--size", "8x8", "--out", dir / "o.png"}, 1,
       "the plug-in failed to render frame 0 with code 512: Cache gone. Try again."},
      {{"--plugin", CLI_FAILING_PLUGIN_PATH, "--size", "8x8", "--frames", "3", "--out", dir / "v.mp4"}, 1,
       "with code 512: Cache gone. Try again."},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult run = RunBrivane(Render(c.args), {.env = c.env, .signalWhen = {}});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("brivane: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(dir.Files(), before);
  }
  const RunResult noCommand = RunBrivane({});
  EXPECT_EQ(noCommand.exitCode, 2);
  EXPECT_NE(noCommand.err.find("subcommand"), std::string::npos) << noCommand.err;
}

// Output the user asked for that cannot be written is a failure, stdout included.
TEST(EndToEndTest, UnwritableStandardOutputFails) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Render({"--size", "8x8", "--frames", "2", "--checksum", "--quiet"}), "cannot write the checksums"},
      {{"info"}, "cannot write to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult run = RunBrivane(c.args, {.env = {}, .signalWhen = {}, .stdoutTo = "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("brivane: error: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// --plugin NAME without a folder is the file of that name in the current
// folder, like every other file name the command takes, not a library the
// system loader would look for in its own folders.
TEST(EndToEndTest, PluginNamedWithoutAFolderIsTheFileInTheCurrentFolder) {
  ScratchDir dir;
  std::filesystem::copy_file(BRIVANE_PLUGIN_PATH, dir / "snow-effect.so");
  const RunResult info = RunBrivane({"info", "--plugin", "snow-effect.so"},
                                    {.env = {}, .signalWhen = {}, .workingFolder = dir.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("The registration export and the property list agree"), std::string::npos) << info.out;
}

// A frame written to a file and read back is the frame rendered, at either
// depth: the written pixels' checksum matches.
TEST(EndToEndTest, WrittenFramesReadBackAsRendered) {
  ScratchDir dir;
  for (const char* depth : {"8", "16"})
    for (const char* extension : {".png", ".tif", ".exr"}) {
      const std::string file = dir / (std::string("f") + depth + extension);
      SCOPED_TRACE(file);
      const RunResult write = RunBrivane(Render({"--size", "40x30", "--depth", depth, "--shutter-angle", "180",
                                                 "--checksum", "--quiet", "--out", file}));
      ASSERT_EQ(write.exitCode, 0) << write.err;
      const RunResult read =
          RunBrivane(Render({"--input", file, "--depth", depth, "--amount", "0", "--checksum", "--quiet"}));
      ASSERT_EQ(read.exitCode, 0) << read.err;
      EXPECT_EQ(read.out, write.out);
    }
}

// Ctrl-C: exit code 130; the frames written stay whole, the frame in
// progress and an unfinished video leave nothing.
TEST(EndToEndTest, InterruptStopsCleanly) {
  const auto afterTwoFrames = [](const std::string& out) { return Lines(out).size() >= 2; };
  {
    ScratchDir dir;
    const RunResult run = RunBrivane(Render({"--size", "640x360", "--frames", "0-4999", "--checksum", "--quiet",
                                             "--out", dir / "f.%04d.png"}),
                                     {.env = {}, .signalWhen = afterTwoFrames});
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    const std::vector<std::string> files = dir.Files();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_LT(lines.size(), 5000u);
    ASSERT_EQ(files.size(), lines.size()) << "one whole file per finished frame, no partial file";
    for (size_t i = 0; i < files.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f.%04zu.png", i);
      EXPECT_EQ(files[i], name);
      EXPECT_EQ(std::to_string(i) + " " + FileChecksum(dir / files[i]), lines[i]);
    }
  }
  {
    // A video's checksums stand for its frames once it is whole: an
    // interrupted one prints none.
    ScratchDir dir;
    const auto encoding = [&dir](const std::string&) { return !cli_test::TemporaryFilesIn(dir.path()).empty(); };
    const RunResult run = RunBrivane(Render({"--size", "640x360", "--frames", "0-4999", "--checksum", "--quiet",
                                             "--out", dir / "v.mp4"}),
                                     {.env = {}, .signalWhen = encoding});
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_TRUE(dir.Files().empty());
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// Each video container: written whole with every frame, read back frame for
// frame at its own rate.
TEST(EndToEndTest, VideosAreWrittenAndReadBack) {
  ScratchDir dir;
  for (const char* name : {"v.mp4", "v.webm", "v.mov", "v.gif"}) {
    SCOPED_TRACE(name);
    const RunResult write =
        RunBrivane(Render({"--size", "63x35", "--fps", "25", "--frames", "5", "--quiet", "--out", dir / name}));
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(ProbeFrameCount(dir / name), 5);
  }
  // Read back: every frame, at the video's rate unless told otherwise.
  const RunResult read = RunBrivane(Render({"--input", dir / "v.mov", "--checksum", "--quiet", "--amount", "0"}));
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(Lines(read.out).size(), 5u);
  const RunResult part = RunBrivane(Render({"--input", dir / "v.mov", "--frames", "2-3", "--checksum", "--quiet", "--amount", "0"}));
  ASSERT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(part.out, Lines(read.out)[2] + "\n" + Lines(read.out)[3] + "\n");
  const RunResult beyond = RunBrivane(Render({"--input", dir / "v.mov", "--frame", "5"}));
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_NE(beyond.err.find("which holds frames 0-4"), std::string::npos) << beyond.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"v.gif", "v.mov", "v.mp4", "v.webm"}));
}

TEST(EndToEndTest, InfoShowsWhatThePluginTellsAHost) {
  const RunResult info = RunBrivane({"info"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* expected :
       {"Brivane (obsolete), v2.2  (Win x64)\n", "Simulates falling snow with depth.", "Version word 0x00110600",
        "version 2.2.0, stage 3", "bit 21  obsolete effect", "bit 25", "Speed         -30 to 30    0.1999969482421875 to 2",
        "Opacity       0 to 1       0 to 1", "eFKT", "13 28", "MainEntry",
        "The registration export and the property list agree"})
    EXPECT_NE(info.out.find(expected), std::string::npos) << expected << "\n" << info.out;
  EXPECT_EQ(info.out.find('\r'), std::string::npos);
}

TEST(EndToEndTest, HelpNamesEverySliderWithItsDeclaredDefault) {
  const RunResult help = RunBrivane({"render", "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  for (const char* expected : {"--amount", "(default 1000)", "--speed", "--amplitude", "--frequency", "--flake-size",
                               "--source-depth", "--opacity", "(default 0.5)", "--shutter-angle", "--downsample",
                               "--pixel-aspect", "--layer-frame-duration", "--checksum"})
    EXPECT_NE(help.out.find(expected), std::string::npos) << expected;

  // Every flag that takes a value says what it is when not given.
  const auto helpOf = [&](const std::string& flag) {
    const size_t start = help.out.find("  " + flag + " ");
    if (start == std::string::npos) return std::string();
    size_t end = help.out.find('\n', start);
    // An entry goes on over the lines indented past the flag column.
    while (end != std::string::npos && help.out.compare(end + 1, 4, "    ") == 0) end = help.out.find('\n', end + 1);
    return help.out.substr(start, end - start);
  };
  for (const char* flag : {"-i,--input", "-o,--out", "--size", "--fps", "--time-scale", "--frame-duration",
                           "--layer-frame-duration", "--frames", "--shutter-angle", "--quality", "--downsample",
                           "--pixel-aspect", "--depth", "--amount", "--speed", "--amplitude", "--frequency",
                           "--flake-size", "--source-depth", "--opacity"}) {
    const std::string text = helpOf(flag);
    EXPECT_FALSE(text.empty()) << flag << " is missing from\n" << help.out;
    EXPECT_NE(text.find("efault"), std::string::npos) << flag << " gives no default: " << text;
  }
}

}  // namespace
