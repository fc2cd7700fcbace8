// The property values: defaults, single values, and whole copies taken by a
// streaming thread while application threads set values (the thread
// sanitizer build sees any unguarded access).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "snow_properties.h"
#include "snow_settings.h"

namespace brivane_gst {
namespace {

TEST(SnowSettings, StartsAtTheDefaultsAndKeepsWhatIsSet) {
  SnowSettings settings;
  const std::vector<SnowProperty>& properties = SnowProperties();
  std::vector<double> defaults;
  for (const SnowProperty& p : properties) defaults.push_back(p.defaultValue);
  EXPECT_EQ(settings.Snapshot(), defaults);
  settings.Set(1, -2.5);
  settings.Set(properties.size(), 7.0);  // no such property: ignored
  EXPECT_EQ(settings.Get(1), -2.5);
  EXPECT_EQ(settings.Get(properties.size()), 0.0);
  defaults[1] = -2.5;
  EXPECT_EQ(settings.Snapshot(), defaults);
}

TEST(SnowSettings, CopiesTakenWhileOtherThreadsSetHoldOnlyValuesThatWereSet) {
  SnowSettings settings;
  const size_t count = SnowProperties().size();
  for (size_t i = 0; i < count; ++i) settings.Set(i, 0.0);
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int w = 1; w <= 2; ++w) {
    writers.emplace_back([&, w] {
      for (int n = 0; n < 20000; ++n) settings.Set(static_cast<size_t>(n) % count, w);
    });
  }
  std::thread reader([&] {
    std::vector<double> values;
    while (!done) {
      settings.Snapshot(values);
      ASSERT_EQ(values.size(), count);
      for (const double v : values) ASSERT_TRUE(v == 0.0 || v == 1.0 || v == 2.0) << v;
    }
  });
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();
}

}  // namespace
}  // namespace brivane_gst
