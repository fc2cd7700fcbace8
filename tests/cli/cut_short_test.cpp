// An input cut short is an error naming the file, even where its decoder
// would make up the rest (libjpeg fills grey and only warns, libtiff leaves
// strips out, libpng never reads the last chunk); the whole file reads.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <filesystem>

#include "images/image_io.h"
#include "run_brivane.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;
using cli_test::WriteFile;

// A picture with detail everywhere, so that every part of the file holds pixels.
brivane_cli::Image Picture(int32_t width, int32_t height) {
  brivane_cli::Image image;
  image.Allocate(width, height, 3, brivane_cli::SampleType::kUInt8);
  for (size_t i = 0; i < image.u8.size(); ++i) image.u8[i] = static_cast<uint8_t>((i * 7919) ^ (i >> 5));
  return image;
}

// Float samples, zip-compressed in strips: the TIFF a compositing tool writes.
void WriteFloatTiff(const std::string& path, int width, int height) {
  OIIO::ImageSpec imageSpec(width, height, 3, OIIO::TypeDesc::FLOAT);
  imageSpec.attribute("compression", "zip");
  std::vector<float> samples(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
  auto output = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(output && output->open(path, imageSpec) && output->write_image(OIIO::TypeDesc::FLOAT, samples.data()) &&
              output->close());
}

std::string Cut(const std::string& bytes, double keep, size_t dropBytes) {
  return bytes.substr(0, keep > 0 ? static_cast<size_t>(static_cast<double>(bytes.size()) * keep) : bytes.size() - dropBytes);
}

TEST(CutShortTest, AnInputCutShortIsAnErrorNamingTheFile) {
  ScratchDir dir;
  brivane_cli::WriteImage(dir / "photo.jpg", Picture(320, 240));
  brivane_cli::WriteImage(dir / "photo.png", Picture(320, 240));
  WriteFloatTiff(dir / "plate.tif", 320, 240);
  for (int frame = 0; frame <= 2; ++frame) fs::copy_file(dir / "photo.jpg", dir / ("seq.000" + std::to_string(frame) + ".jpg"));
  WriteFile(dir / "seq.0001.jpg", Cut(ReadFile(dir / "photo.jpg"), 0.9, 0));

  // The whole files read.
  for (const char* whole : {"photo.jpg", "photo.png", "plate.tif", "seq.0000.jpg"}) {
    const RunResult run = RunBrivane({"render", "--input", dir / whole, "--checksum", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << whole << ": " << run.err;
  }

  struct Case {
    std::string from;
    double keep;       // the share of the file kept, or
    size_t dropBytes;  // the bytes cut off its end
  };
  const std::vector<Case> cases = {
      {"photo.jpg", 0.5, 0}, {"photo.jpg", 0.9, 0}, {"photo.jpg", 0, 100},
      {"plate.tif", 0.5, 0},
      {"photo.png", 0, 2},  // within the end chunk, after every row
  };
  for (const Case& c : cases) {
    const std::string cut = dir / ("cut-" + c.from);
    WriteFile(cut, Cut(ReadFile(dir / c.from), c.keep, c.dropBytes));
    SCOPED_TRACE(c.from + (c.keep > 0 ? " kept " + std::to_string(c.keep) : " less " + std::to_string(c.dropBytes) + " bytes"));
    const RunResult run = RunBrivane({"render", "--input", cut, "--checksum"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("brivane: error: cannot read image '" + cut + "': ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }

  // A frame of a sequence, when its turn comes: no checksum after it.
  const RunResult sequence = RunBrivane({"render", "--input", dir / "seq.%04d.jpg", "--checksum"});
  EXPECT_EQ(sequence.exitCode, 1);
  EXPECT_EQ(sequence.err.rfind("brivane: error: cannot read image '" + dir / "seq.0001.jpg" + "': ", 0), 0u)
      << sequence.err;
  EXPECT_EQ(cli_test::Lines(sequence.out).size(), 1u) << sequence.out;
}

}  // namespace
