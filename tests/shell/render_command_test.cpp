// The render command's own part: the job it bundles for the driver.
#include "entry/render_command.h"

#include <gtest/gtest.h>


namespace brivane {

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

}  // namespace

}  // namespace brivane
