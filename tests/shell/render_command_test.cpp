// The render command's own part: the job it bundles, and the missing service
// broker that ends the command before anything is touched.
#include "host/render_command.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/exports.h"

namespace {

TEST(RenderCommand, HighQualityExactlyWhenQualityIsOne) {
  struct QualityCase {
    int32_t quality;
    bool highQuality;
  };
  const QualityCase cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {65537, false}};
  for (const QualityCase& c : cases) {
    HostInput input{};
    input.quality = c.quality;
    EXPECT_EQ(MakeRenderJob(input, nullptr, nullptr, nullptr).highQuality, c.highQuality)
        << "quality " << c.quality;
  }
}

TEST(RenderCommand, JobCarriesTheCallsRecords) {
  HostInput input{};
  HostOutput output{};
  ParamRecord layer{};
  ParamRecord* params[1] = {&layer};
  PixelWorld world{};
  const RenderJob job = MakeRenderJob(input, &output, params, &world);
  EXPECT_EQ(job.hostInput, &input);
  EXPECT_EQ(job.hostOutput, &output);
  EXPECT_EQ(job.params, params);
  EXPECT_EQ(job.outputWorld, &world);
}

TEST(RenderCommand, NullServiceBrokerEndsWith516TouchingNothing) {
  // The records are filled with a marker, so any write, even of the same
  // value a real render would leave, shows.
  HostInput input;
  std::memset(&input, 0x5A, sizeof(input));
  input.serviceBroker = nullptr;
  input.utils = nullptr;  // a call into the host would crash
  HostOutput output;
  std::memset(&output, 0xA5, sizeof(output));
  const HostOutput outputBefore = output;
  std::array<uint8_t, 4 * 4 * 2> pixels;
  pixels.fill(0x3C);
  const auto pixelsBefore = pixels;
  PixelWorld world{0, 0, pixels.data(), 16, 2, 2};
  const PixelWorld worldBefore = world;

  EXPECT_EQ(MainEntry(kCommandRender, &input, &output, nullptr, &world, nullptr), 516);
  EXPECT_EQ(std::memcmp(&output, &outputBefore, sizeof(output)), 0);
  EXPECT_EQ(std::memcmp(&world, &worldBefore, sizeof(world)), 0);
  EXPECT_EQ(pixels, pixelsBefore);
}

}  // namespace
