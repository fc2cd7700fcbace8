// The image reader keeps grey or RGB and the alpha channel, in that order,
// whatever else the file holds and wherever its alpha channel sits.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include "images/image_io.h"
#include "run_brivane.h"

namespace brivane_cli {
namespace {

TEST(ImageReadTest, ColourThenAlphaWhateverTheFileHolds) {
  struct Case {
    std::vector<std::string> channelNames;
    int alphaChannel;
    std::vector<int> picked;  // file channels, in the order the image holds them
  };
  const Case cases[] = {
      {{"Y"}, -1, {0}},
      {{"Y", "A"}, 1, {0, 1}},
      {{"R", "G", "B"}, -1, {0, 1, 2}},
      {{"R", "G", "B", "A"}, 3, {0, 1, 2, 3}},
      {{"R", "G", "B", "A", "X"}, 3, {0, 1, 2, 3}},
      {{"R", "G", "B", "X", "A"}, 4, {0, 1, 2, 4}},  // alpha after an extra channel
      {{"R", "G", "B", "X", "Y", "Z"}, -1, {0, 1, 2}},
  };
  cli_test::ScratchDir dir;
  for (const Case& c : cases) {
    const int channels = static_cast<int>(c.channelNames.size());
    SCOPED_TRACE(std::to_string(channels) + " channels, alpha " + std::to_string(c.alphaChannel));
    constexpr int kWidth = 3, kHeight = 2;
    OIIO::ImageSpec imageSpec(kWidth, kHeight, channels, OIIO::TypeDesc::UINT16);
    imageSpec.channelnames = c.channelNames;
    imageSpec.alpha_channel = c.alphaChannel;
    // Sample (pixel p, channel k) holds 100 p + k + 1: each tells where it came from.
    std::vector<uint16_t> samples;
    for (int p = 0; p < kWidth * kHeight; ++p)
      for (int k = 0; k < channels; ++k) samples.push_back(static_cast<uint16_t>(100 * p + k + 1));
    const std::string path = dir / "many.tif";
    auto output = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(output && output->open(path, imageSpec) && output->write_image(OIIO::TypeDesc::UINT16, samples.data()) &&
                output->close());

    const Image image = ReadImage(path);
    ASSERT_EQ(image.type, SampleType::kUInt16);
    ASSERT_EQ(image.channels, static_cast<int>(c.picked.size()));
    std::vector<uint16_t> expected;
    for (int p = 0; p < kWidth * kHeight; ++p)
      for (int k : c.picked) expected.push_back(static_cast<uint16_t>(100 * p + k + 1));
    EXPECT_EQ(image.u16, expected);
  }
}

}  // namespace
}  // namespace brivane_cli
