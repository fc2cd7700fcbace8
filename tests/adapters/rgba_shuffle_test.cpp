// The vector shuffles against the byte-by-byte reference: random bytes, every
// length up to a few vector widths past the widest, every byte alignment of
// source and target, in place and out of place.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brivane_adapters/rgba_shuffle.h"

namespace {

using brivane_adapters::ArgbToRgba;
using brivane_adapters::RgbaToArgb;
using Shuffle = void (*)(const uint8_t*, uint8_t*, size_t);

struct Form {
  std::string name;
  Shuffle toArgb;
  Shuffle toRgba;
};

std::vector<Form> Forms() {
  std::vector<Form> forms = {{"SSE2", brivane_adapters::RgbaToArgbSse2, brivane_adapters::ArgbToRgbaSse2},
                             {"chosen at run time", RgbaToArgb, ArgbToRgba}};
  if (brivane_adapters::AvxShuffleAvailable()) {
    forms.push_back({"AVX2", brivane_adapters::RgbaToArgbAvx2, brivane_adapters::ArgbToRgbaAvx2});
  }
  return forms;
}

TEST(RgbaShuffle, MovesBytesOnlyAndComesBack) {
  const std::vector<uint8_t> rgba = {0x11, 0x22, 0x33, 0x80, 0xFF, 0x00, 0x7F, 0x01};
  const std::vector<uint8_t> argb = {0x80, 0x11, 0x22, 0x33, 0x01, 0xFF, 0x00, 0x7F};
  std::vector<uint8_t> out(8);
  RgbaToArgb(rgba.data(), out.data(), 2);
  EXPECT_EQ(out, argb);
  ArgbToRgba(out.data(), out.data(), 2);  // in place
  EXPECT_EQ(out, rgba);
}

TEST(RgbaShuffle, VectorFormsEqualTheReferenceAtEveryLengthAndAlignment) {
  std::mt19937 random(20240518);
  constexpr size_t kLongest = 8 * 4 + 7;  // past four AVX2 steps, every tail length
  for (const Form& form : Forms()) {
    for (size_t pixels = 0; pixels <= kLongest; ++pixels) {
      for (size_t fromOffset = 0; fromOffset < 4; ++fromOffset) {
        for (size_t toOffset = 0; toOffset < 4; ++toOffset) {
          SCOPED_TRACE(form.name + ", " + std::to_string(pixels) + " pixels, offsets " +
                       std::to_string(fromOffset) + "/" + std::to_string(toOffset));
          // A guard byte on both sides shows a write past either end.
          std::vector<uint8_t> source(pixels * 4 + 8);
          for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
          std::vector<uint8_t> expected(pixels * 4 + 8, 0xA5), got(pixels * 4 + 8, 0xA5);

          brivane_adapters::RgbaToArgbScalar(source.data() + fromOffset, expected.data() + toOffset, pixels);
          form.toArgb(source.data() + fromOffset, got.data() + toOffset, pixels);
          ASSERT_EQ(got, expected) << "to ARGB";

          brivane_adapters::ArgbToRgbaScalar(source.data() + fromOffset, expected.data() + toOffset, pixels);
          form.toRgba(source.data() + fromOffset, got.data() + toOffset, pixels);
          ASSERT_EQ(got, expected) << "to RGBA";

          // In place, at the source's alignment.
          std::vector<uint8_t> inPlace = source, reference = source;
          brivane_adapters::RgbaToArgbScalar(reference.data() + fromOffset, reference.data() + fromOffset, pixels);
          form.toArgb(inPlace.data() + fromOffset, inPlace.data() + fromOffset, pixels);
          ASSERT_EQ(inPlace, reference) << "to ARGB in place";
          brivane_adapters::ArgbToRgbaScalar(reference.data() + fromOffset, reference.data() + fromOffset, pixels);
          form.toRgba(inPlace.data() + fromOffset, inPlace.data() + fromOffset, pixels);
          ASSERT_EQ(inPlace, reference) << "to RGBA in place";
          ASSERT_EQ(inPlace, source) << "there and back";
        }
      }
    }
  }
}

}  // namespace
