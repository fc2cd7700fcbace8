// The MLT filter's effect instances on a stand-in for MLT's properties: the
// frames do not depend on the order they are rendered in nor on which
// instance renders them, an edited value makes the motion sums start anew,
// and the pool hands a frame to the instance that drew the one before it.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "snow_instance.h"

namespace brivane_mlt {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 36;

// Each parameter a function of the position; all constant but those given.
class FakeValues final : public ValueSource {
 public:
  explicit FakeValues(const SnowCatalog& catalog) : catalog_(catalog), curves_(catalog.params.size()) {}
  void Set(const std::string& property, std::function<double(int32_t)> curve) {
    for (size_t i = 0; i < catalog_.params.size(); ++i) {
      if (catalog_.params[i].property == property) curves_[i] = std::move(curve);
    }
  }
  bool Animated(size_t param) const override { return static_cast<bool>(curves_[param]); }
  double ValueAt(size_t param, int32_t position) const override {
    return curves_[param] ? curves_[param](position) : catalog_.params[param].defaultValue;
  }

 private:
  const SnowCatalog& catalog_;
  std::vector<std::function<double(int32_t)>> curves_;
};

class SnowInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_ = LoadSnowCatalog(BRIVANE_PLUGIN_PATH);
    ASSERT_TRUE(catalog_->loaded()) << catalog_->failure;
    std::mt19937 random(7);
    source_.resize(size_t{kWidth} * kHeight * 4);
    for (uint8_t& byte : source_) byte = static_cast<uint8_t>(random());
  }

  std::vector<uint8_t> Render(SnowInstance& instance, int32_t position, const FakeValues& values,
                              const std::string& key, RenderOutcome expected = RenderOutcome::kDrawn,
                              uint32_t timeScale = 30000, int32_t frameDuration = 1001) {
    std::vector<uint8_t> frame = source_;
    SnowFrame snow;
    snow.position = position;
    snow.timeScale = timeScale;
    snow.frameDuration = frameDuration;
    snow.rgba = frame.data();
    snow.width = kWidth;
    snow.height = kHeight;
    snow.values = &values;
    snow.valuesKey = &key;
    std::string message;
    EXPECT_EQ(instance.Render(snow, &message), expected) << message;
    return frame;
  }

  std::shared_ptr<const SnowCatalog> catalog_;
  std::vector<uint8_t> source_;
};

TEST_F(SnowInstanceTest, OutOfOrderFramesOnOtherInstancesEqualTheFramesInOrder) {
  FakeValues values(*catalog_);
  values.Set("speed", [](int32_t p) { return 0.5 + 0.25 * p; });
  values.Set("frequency", [](int32_t p) { return p < 4 ? 0.5 : 2.0; });
  values.Set("shutter_angle", [](int32_t) { return 180.0; });
  SnowInstance inOrder(catalog_);
  std::vector<std::vector<uint8_t>> expected;
  for (int32_t position = 0; position < 10; ++position) expected.push_back(Render(inOrder, position, values, "k"));
  EXPECT_NE(expected[3], expected[4]);

  SnowInstance a(catalog_), b(catalog_);
  for (const int32_t position : {9, 3, 7, 0, 8, 1, 1, 6, 2, 5, 4}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(Render(position % 2 == 0 ? a : b, position, values, "k"), expected[static_cast<size_t>(position)]);
  }
}

TEST_F(SnowInstanceTest, AnEditedValueStartsTheMotionSumsAnew) {
  FakeValues slow(*catalog_), fast(*catalog_);
  slow.Set("speed", [](int32_t) { return 1.0; });
  fast.Set("speed", [](int32_t) { return 3.0; });
  SnowInstance edited(catalog_), fresh(catalog_);
  for (int32_t position = 0; position <= 5; ++position) Render(edited, position, slow, "speed=1");
  // Frame 6 right after frame 5 would continue frame 5's sums, formed at
  // the old speed: the new values must be summed from the start.
  EXPECT_EQ(Render(edited, 6, fast, "speed=3"), Render(fresh, 6, fast, "speed=3"));
}

TEST_F(SnowInstanceTest, AFrameBeyondTheEffectsTimePassesThroughUnchanged) {
  FakeValues values(*catalog_);
  SnowInstance instance(catalog_);
  EXPECT_EQ(Render(instance, 2'200'000, values, "k", RenderOutcome::kBeyondHostTime), source_);
  EXPECT_NE(Render(instance, 2'000'000, values, "k"), source_);
  // At 25 fps the bound on a frame's motion sum comes long before the end of
  // the 32-bit time: such a frame passes through too, and nothing is summed.
  EXPECT_EQ(Render(instance, 16'777'217, values, "k", RenderOutcome::kBeyondHostTime, 25, 1), source_);
}

TEST_F(SnowInstanceTest, ThePoolHandsAFrameToTheInstanceThatDrewTheOneBefore) {
  FakeValues values(*catalog_);
  InstancePool pool(catalog_);
  auto first = pool.Acquire(0);
  auto second = pool.Acquire(7);
  EXPECT_EQ(pool.created(), 2u);
  Render(*first, 3, values, "k");
  Render(*second, 7, values, "k");
  SnowInstance* drewThree = first.get();
  pool.Release(std::move(first));
  pool.Release(std::move(second));  // released last, the default pick
  auto next = pool.Acquire(4);
  EXPECT_EQ(next.get(), drewThree);
  EXPECT_EQ(pool.created(), 2u);
}

}  // namespace
}  // namespace brivane_mlt
