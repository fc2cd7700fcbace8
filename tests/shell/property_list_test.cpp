// The property list as the plug-in builds it at compile time: header, the 13
// properties with their exact bytes, and the 4-byte stepping a reader needs.
#include "entry/property_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/plugin_facts.h"
#include "property_walk.h"

namespace brivane {

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

std::vector<uint8_t> LengthPrefixed(const std::string& text, size_t paddedLength) {
  std::vector<uint8_t> data(paddedLength, 0);
  data[0] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) data[1 + i] = static_cast<uint8_t>(text[i]);
  return data;
}

const std::string kUrl = kSupportUrl;
const size_t kUrlLength = (1 + kUrl.size() + 3) / 4 * 4;

TEST(PropertyList, HeaderCountsThirteenProperties) {
  const std::vector<uint8_t> header(kPropertyListBytes.begin(), kPropertyListBytes.begin() + 10);
  EXPECT_EQ(header, Bytes({1, 0, 0, 0, 0, 0, 13, 0, 0, 0}));
}

TEST(PropertyList, EachPropertyHasItsOffsetKeyAndData) {
  struct Expected {
    size_t offset;
    const char* key;  // as the bytes read: reversed
    std::vector<uint8_t> data;
  };
  const Expected expected[] = {
      {10, "dnik", Bytes({'T', 'K', 'F', 'e'})},
      {30, "eman", LengthPrefixed("Brivane (obsolete)", 20)},
      {66, "gtac", LengthPrefixed(kCategoryKey, 64)},
      {146, "4668", Bytes({'M', 'a', 'i', 'n', 'E', 'n', 't', 'r', 'y', 0, 0, 0})},
      {174, "RVPe", Bytes({2, 0, 0, 0})},
      {194, "RVSe", Bytes({0x0D, 0, 0x1C, 0})},
      {214, "REVe", Bytes({0x00, 0x06, 0x11, 0x00})},
      {234, "FNIe", Bytes({0, 0})},
      {254, "OLGe", Bytes({0x06, 0x00, 0x20, 0x02})},
      {274, "2LGe", Bytes({0, 0, 0, 0})},
      {294, "ANMe", LengthPrefixed("Brivane", 8)},
      {318, "VSRe", Bytes({0, 0, 0, 0})},
      {338, "LRUe", LengthPrefixed(kUrl, kUrlLength)},
  };
  const auto& b = kPropertyListBytes;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.key);
    ASSERT_LE(e.offset + 16 + e.data.size(), b.size());
    EXPECT_EQ(std::string(b.begin() + e.offset, b.begin() + e.offset + 4), "MIB8");
    EXPECT_EQ(std::string(b.begin() + e.offset + 4, b.begin() + e.offset + 8), e.key);
    EXPECT_EQ(ReadLittle32(b, e.offset + 8), 0u) << "id";
    EXPECT_EQ(ReadLittle32(b, e.offset + 12), e.data.size()) << "length";
    const size_t dataStart = e.offset + 16;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + dataStart, b.begin() + dataStart + e.data.size()),
              e.data);
  }
  // eINF's two uncounted bytes of rounding are zero.
  EXPECT_EQ(b[234 + 16 + 2], 0);
  EXPECT_EQ(b[234 + 16 + 3], 0);
  EXPECT_EQ(b.size(), 338 + 16 + kUrlLength);
}

TEST(PropertyList, RoundedSteppingEndsExactlyAtTheEnd) {
  const PropertyWalk walk = WalkProperties(kPropertyListBytes, /*roundLengthUp=*/true);
  EXPECT_FALSE(walk.overran);
  ASSERT_EQ(walk.properties.size(), 13u);
  EXPECT_EQ(walk.end, kPropertyListBytes.size());
  for (const WalkedProperty& property : walk.properties) {
    EXPECT_EQ(property.vendor, FourCharCode("8BIM")) << "at " << property.offset;
  }
}

TEST(PropertyList, RawLengthSteppingLosesItsPlaceAfterTheTwoByteProperty) {
  const PropertyWalk walk = WalkProperties(kPropertyListBytes, /*roundLengthUp=*/false);
  ASSERT_GE(walk.properties.size(), 9u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(walk.properties[i].vendor, FourCharCode("8BIM")) << "property " << i + 1;
  }
  EXPECT_EQ(walk.properties[7].key, FourCharCode("eINF"));
  EXPECT_NE(walk.properties[8].vendor, FourCharCode("8BIM"));
  EXPECT_NE(walk.properties[8].key, FourCharCode("eGLO"));
  EXPECT_TRUE(walk.overran || walk.end != kPropertyListBytes.size());
}

}  // namespace

}  // namespace brivane
