// Parameter setup through the real MainEntry: the seven slider records, byte
// for byte, and a host that refuses one of them. The records are pinned here
// in the host's raw numbers, and the slider table's decimals are checked
// against them at compile time.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/host.h"
#include "params/slider_table.h"
#include "plugin_fixture.h"

namespace {

struct ExpectedSlider {
  int32_t paramId;
  const char* name;
  uint32_t validMin, validMax, sliderMin, sliderMax, defaultValue;
  int16_t precision;
  uint16_t displayFlags;
};

constexpr ExpectedSlider kExpected[] = {
    {1, "Amount", 0x00000000, 0x7D000000, 0x00000000, 0x0FA00000, 0x03E80000, 1, 0},
    {2, "Speed", 0xFFE20000, 0x001E0000, 0x00003333, 0x00020000, 0x00010000, 2, 0},
    {3, "Amplitude", 0x00000000, 0x00320000, 0x00000000, 0x00050000, 0x00020000, 2, 0},
    {4, "Frequency", 0x00000000, 0x000A0000, 0x00008000, 0x00030000, 0x00010000, 2, 0},
    {5, "Flake Size", 0x00000000, 0x00320000, 0x00008000, 0x00050000, 0x00020000, 2, 0},
    {6, "Source Depth", 0x00000000, 0x00010000, 0x00000000, 0x00010000, 0x00010000, 1, 1},
    {7, "Opacity", 0x00000000, 0x00010000, 0x00000000, 0x00010000, 0x00008000, 1, 1},
};

// Each decimal of the table turns into exactly the raw number above:
// 32000.0 into 0x7D000000, 0.1999969482421875 into 0x00003333, ...
constexpr bool TableGivesTheseNumbers() {
  if (brivane::kSliderCount != static_cast<int32_t>(std::size(kExpected))) return false;
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const brivane::SliderRow& row = brivane::kSliders[i];
    const ExpectedSlider& e = kExpected[i];
    if (row.index != e.paramId || std::string_view(row.name) != e.name ||
        static_cast<uint32_t>(row.valid.min) != e.validMin || static_cast<uint32_t>(row.valid.max) != e.validMax ||
        static_cast<uint32_t>(row.slider.min) != e.sliderMin ||
        static_cast<uint32_t>(row.slider.max) != e.sliderMax ||
        static_cast<uint32_t>(row.defaultValue) != e.defaultValue || row.precision != e.precision ||
        row.display != e.displayFlags) {
      return false;
    }
  }
  return true;
}
static_assert(TableGivesTheseNumbers(), "the slider table no longer gives the numbers the host is told");
static_assert(brivane::Fixed16(32000.0) == 0x7D000000);

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The declaration record as the host must receive it, built from byte
// offsets rather than from the record struct.
std::array<uint8_t, 176> ExpectedRecord(const ExpectedSlider& s) {
  std::array<uint8_t, 176> bytes{};
  Put32(&bytes[0], static_cast<uint32_t>(s.paramId));
  Put32(&bytes[12], 2);  // fixed-point slider
  std::memcpy(&bytes[16], s.name, std::strlen(s.name));
  Put32(&bytes[56], s.defaultValue);  // value
  Put32(&bytes[124], s.validMin);
  Put32(&bytes[128], s.validMax);
  Put32(&bytes[132], s.sliderMin);
  Put32(&bytes[136], s.sliderMax);
  Put32(&bytes[140], s.defaultValue);
  Put16(&bytes[144], static_cast<uint16_t>(s.precision));
  Put16(&bytes[146], s.displayFlags);
  return bytes;
}

std::string FirstDifference(const std::array<uint8_t, 176>& expected, const ParamRecord& record) {
  const auto* got = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      return "byte " + std::to_string(i) + ": got " + std::to_string(got[i]) + ", want " +
             std::to_string(expected[i]);
    }
  }
  return "";
}

TEST(DeclareParams, SevenSlidersByteForByteAndCountEight) {
  hostsim::Host host(Plugin());
  host.output().paramCount = 0;
  ASSERT_EQ(host.ParamSetup(), 0);
  EXPECT_EQ(host.output().paramCount, 8);
  ASSERT_EQ(host.declaredParams().size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(kExpected[i].name);
    EXPECT_EQ(FirstDifference(ExpectedRecord(kExpected[i]), host.declaredParams()[i]), "");
  }
  const auto& calls = host.calls();
  ASSERT_EQ(host.CountCalls(hostsim::Callback::AddParam), 7u);
  int64_t paramId = 1;
  for (const hostsim::CallEntry& call : calls) {
    if (call.callback != hostsim::Callback::AddParam) continue;
    EXPECT_EQ(call.args, (std::vector<int64_t>{-1, paramId})) << "appended in index order";
    ++paramId;
  }
  EXPECT_EQ(host.output().outFlags, 0);
  EXPECT_EQ(host.output().message[0], '\0');
}

TEST(DeclareParams, RefusedCallStopsAtOnceWithTheHostsCode) {
  const int32_t codes[] = {7, 1, -1, 516};
  for (int refused = 1; refused <= 7; ++refused) {
    const int32_t code = codes[refused % 4];
    SCOPED_TRACE("refused call " + std::to_string(refused) + " with " + std::to_string(code));
    hostsim::Host host(Plugin());
    host.output().paramCount = 77;
    host.FailCall(hostsim::Callback::AddParam, refused, code);

    EXPECT_EQ(host.Send(kCommandParamSetup), code);
    EXPECT_EQ(host.CountCalls(hostsim::Callback::AddParam), static_cast<size_t>(refused));
    ASSERT_EQ(host.declaredParams().size(), static_cast<size_t>(refused - 1));
    for (int i = 0; i < refused - 1; ++i) {
      EXPECT_STREQ(host.declaredParams()[i].paramName, kExpected[i].name);
    }
    EXPECT_EQ(host.output().paramCount, 77);
    EXPECT_EQ(host.output().outFlags, 0);
    EXPECT_EQ(host.output().message[0], '\0');
  }
}

}  // namespace
