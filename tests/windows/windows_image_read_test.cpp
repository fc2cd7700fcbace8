// The Windows build's image reader (stb_image) reads only files on a disk,
// and takes a file cut short for an error, as the Linux build does, even
// where stb would decode zeros for the missing end; --skip-existing then
// renders such a frame again. Runs under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cli_error.h"
#include "farm/complete_frames.h"
#include "brivane_host/pixel_buffer.h"
#include "images/image_io.h"
#include "files/input_file.h"
#include "frames/pixel_convert.h"
#include "non_ascii_folder.h"
#include "platform/utf8_path.h"

namespace {

using windows_test::NonAsciiFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(brivane_cli::Utf8Path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(brivane_cli::Utf8Path(path), std::ios::binary | std::ios::trunc) << bytes;
}

std::string Little(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>(value >> (8 * i)));
  return text;
}

// A 24-bit BMP of 5x3 pixels, by hand (this build writes PNG only): rows
// bottom up, each padded to 4 bytes.
std::string Bmp() {
  const std::string rows(3 * 16, '\x5A');
  return "BM" + Little(54 + static_cast<uint32_t>(rows.size()), 4) + Little(0, 4) + Little(54, 4) + Little(40, 4) +
         Little(5, 4) + Little(3, 4) + Little(1, 2) + Little(24, 2) + Little(0, 4) +
         Little(static_cast<uint32_t>(rows.size()), 4) + Little(2835, 4) + Little(2835, 4) + Little(0, 4) +
         Little(0, 4) + rows;
}

std::string Ppm() { return "P6\n5 3\n255\n" + std::string(5 * 3 * 3, '\x33'); }

std::string Png() {
  brivane_cli::Image image;
  image.Allocate(24, 16, 4, brivane_cli::SampleType::kUInt8);
  for (size_t i = 0; i < image.u8.size(); ++i) image.u8[i] = static_cast<uint8_t>(i * 37);
  const std::vector<uint8_t> bytes = brivane_cli::EncodeImage("x.png", image);
  return std::string(bytes.begin(), bytes.end());
}

std::string ReadFailure(const std::string& path) {
  try {
    brivane_cli::ReadImage(path);
  } catch (const brivane_cli::CliError& error) {
    return error.what();
  }
  return "";
}

TEST(WindowsImageReadTest, AFileCutShortIsAnError) {
  NonAsciiFolder dir;
  struct Case {
    std::string name;
    std::string whole;
    size_t dropBytes;
  };
  const std::string png = Png();
  const std::vector<Case> cases = {
      {"half.png", png, png.size() / 2},
      {"no-end.png", png, 12},  // every row there, the end chunk gone
      {"end-cut.png", png, 2},
      {"rows-cut.bmp", Bmp(), 20},  // stb would decode zeros for the rest
      {"samples-cut.ppm", Ppm(), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = dir.Utf8() + "whole-" + c.name, cut = dir.Utf8() + c.name;
    WriteFile(whole, c.whole);
    WriteFile(cut, c.whole.substr(0, c.whole.size() - c.dropBytes));
    EXPECT_EQ(ReadFailure(whole), "");
    EXPECT_EQ(ReadFailure(cut).rfind("cannot read image '" + cut + "': ", 0), 0u) << ReadFailure(cut);
  }
}

TEST(WindowsImageReadTest, ADeviceIsRefusedByName) {
  for (const char* device : {"NUL", "nul.png"}) {
    SCOPED_TRACE(device);
    for (bool header : {true, false}) {
      try {
        if (header) brivane_cli::ReadImageHeader(device);
        else brivane_cli::ReadImage(device);
        ADD_FAILURE() << "read";
      } catch (const brivane_cli::NotAFileError& error) {
        EXPECT_EQ(std::string(error.what()), "input '" + std::string(device) + "' is a device, not an image file");
      }
    }
  }
}

// Frames a render wrote, some since cut short or of the other depth: the
// whole ones of the render's depth are complete, the others are not.
TEST(WindowsImageReadTest, SkipExistingTakesOnlyWholeFramesOfTheRendersDepth) {
  NonAsciiFolder dir;
  const auto frameName = [&](int frame) { return dir.Utf8() + "snow." + std::to_string(frame) + ".png"; };
  for (int frame = 0; frame <= 4; ++frame) {
    const brivane_host::PixelBuffer buffer(24, 16, frame == 4 ? brivane_host::Depth::k16 : brivane_host::Depth::k8);
    brivane_cli::WriteImage(frameName(frame), brivane_cli::ImageFromWorld(buffer.world(), true));
  }
  const std::string whole = ReadFile(frameName(1));
  WriteFile(frameName(1), whole.substr(0, whole.size() - 2));
  WriteFile(frameName(2), whole.substr(0, whole.size() / 2));
  const std::atomic<bool> cancelled{false};
  const brivane_cli::CompleteFrames complete =
      brivane_cli::CompleteFrames::Find(dir.Utf8() + "snow.%d.png", {0, 4}, 24, 16, brivane_host::Depth::k8, cancelled);
  EXPECT_EQ(complete.count(), 2);
  EXPECT_TRUE(complete.Contains(0));
  EXPECT_TRUE(complete.Contains(3));
}

}  // namespace
