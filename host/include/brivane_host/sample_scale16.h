// 16-bit samples at full scale 65535 (16-bit image files, 16-bit video
// frames of other programs) and the host's 16-bit words at full scale 32768.
// The command's image reading and writing and every adapter with a 16-bit
// format convert through these, so a frame that went through a 16-bit PNG and
// one that went through a host's 16-bit video frame hold the same words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brivane_host {

// In: h = (v * 32768 + 32767) / 65535, integer division.
constexpr uint16_t HostWordFromSample16(uint16_t v) {
  return static_cast<uint16_t>((uint32_t{v} * 32768u + 32767u) / 65535u);
}

// Out: v = (h * 65535 + 16384) / 32768, integer division; words above full
// scale saturate at 65535.
constexpr uint16_t Sample16FromHostWord(uint16_t h) {
  return static_cast<uint16_t>(std::min<uint32_t>((uint32_t{h} * 65535u + 16384u) / 32768u, 65535u));
}

// The same over `count` words, `in` and `out` equal or not overlapping at
// all, in the widest form this processor has; the same bits as the functions
// above for every word.
void HostWordsFromSamples16(const uint16_t* in, uint16_t* out, size_t count);
void Samples16FromHostWords(const uint16_t* in, uint16_t* out, size_t count);

// The forms those choose from, for the tests and benchmarks that hold each
// against the functions above. A form the processor lacks is not run.
enum class SampleScaleForm { kWordByWord, kSse2, kAvx2 };
bool HasSampleScaleForm(SampleScaleForm form);
void HostWordsFromSamples16(SampleScaleForm form, const uint16_t* in, uint16_t* out, size_t count);
void Samples16FromHostWords(SampleScaleForm form, const uint16_t* in, uint16_t* out, size_t count);

}  // namespace brivane_host
