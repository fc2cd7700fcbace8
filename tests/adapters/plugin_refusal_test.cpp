// A refused command in one line: the code always, the plug-in's message only
// when it asked for it to be shown and left one, never past its 256 bytes nor
// over two lines; and what the slider check says of a library that declares
// other sliders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brivane_host/plugin_refusal.h"
#include "brivane_adapters/probed_library.h"
#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane_adapters {
namespace {

TEST(PluginRefusal, TheMessageOnlyWhenShownAndPresent) {
  struct Case {
    const char* name;
    int32_t flags;
    std::string message;
    std::string line;
  };
  const Case cases[] = {
      {"shown", kOutFlagShowMessage, "out of memory", "the plug-in failed global setup with code 7: out of memory"},
      {"not shown", 0, "out of memory", "the plug-in failed global setup with code 7"},
      {"shown but empty", kOutFlagShowMessage, "", "the plug-in failed global setup with code 7"},
      {"line breaks", kOutFlagShowMessage, "out of\r\nmemory\n",
       "the plug-in failed global setup with code 7: out of  memory "},
      {"filling the whole field, no NUL", kOutFlagShowMessage, std::string(256, 'x'),
       "the plug-in failed global setup with code 7: " + std::string(256, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostOutput output{};
    output.outFlags = c.flags;
    std::memcpy(output.message, c.message.data(), c.message.size());
    EXPECT_EQ(brivane_host::PluginRefusal("the plug-in", "global setup", 7, output), c.line);
  }
}

TEST(SliderTableMismatch, NamesTheCountOrTheFirstSliderThatDiffers) {
  std::vector<ParamRecord> table(brivane::kSliderCount);
  for (const brivane::SliderRow& row : brivane::kSliders) {
    brivane::FillSliderRecord(row, table[static_cast<size_t>(row.index) - 1]);
  }
  EXPECT_EQ(SliderTableMismatch(table, "this filter"), "");

  // What the host does not read may differ: the current value and its texts.
  std::vector<ParamRecord> texts = table;
  texts[0].u.slider.value += 1;
  std::strcpy(texts[0].u.slider.unitText, "flakes");
  EXPECT_EQ(SliderTableMismatch(texts, "this filter"), "");

  std::vector<ParamRecord> fewer(table.begin(), table.end() - 1);
  EXPECT_EQ(SliderTableMismatch(fewer, "this element"),
            "declares " + std::to_string(brivane::kSliderCount - 1) + " sliders, not the " +
                std::to_string(brivane::kSliderCount) + " this element was built for");

  std::vector<ParamRecord> wider = table;
  wider[1].u.slider.validMax += 1;
  EXPECT_EQ(SliderTableMismatch(wider, "this filter"),
            std::string("declares slider 2 otherwise than this filter was built for ('") + brivane::kSliders[1].name +
                "')");
}

}  // namespace
}  // namespace brivane_adapters
