// A decoded image in memory: interleaved samples, alpha (when present) last.
// Inputs arrive in one of three sample types; outputs are written as 8- or
// 16-bit samples. Only the vector of the image's sample type is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivane_cli {

enum class SampleType { kUInt8, kUInt16, kFloat };

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  // 1 grey, 2 grey and alpha, 3 red green blue, 4 red green blue alpha.
  int channels = 0;
  SampleType type = SampleType::kUInt8;
  std::vector<uint8_t> u8;
  std::vector<uint16_t> u16;
  std::vector<float> f32;

  size_t SampleCount() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
  }
  bool HasAlpha() const { return channels == 2 || channels == 4; }
  // Allocates the samples of `type`, all zero.
  void Allocate(int32_t w, int32_t h, int c, SampleType t);
};

// The size and sample type of an image file, read without its pixels.
struct ImageHeader {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;
  SampleType type = SampleType::kUInt8;
  // The size of a sample as the file stores it: 16 for half floats, 32 for
  // floats, so that two files read as kFloat can still differ.
  int bitsPerSample = 8;
};

}  // namespace brivane_cli
