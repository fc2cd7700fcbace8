// The 16-bit scale conversions: the word-by-word rules on their known points,
// and each span form this processor has (word by word, SSE2, AVX2) and the
// one the host picks against them for every one of the 65536 words, at every
// offset a span can start and end at, in place and not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "brivane_host/sample_scale16.h"

namespace brivane_host {
namespace {

TEST(SampleScale16, KnownPoints) {
  struct Case {
    uint16_t sample, word;
  };
  // 65535 <-> 32768 are each depth's white; odd samples round up.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{32767, 16384}, Case{32768, 16384},
                        Case{65534, 32767}, Case{65535, 32768}}) {
    EXPECT_EQ(HostWordFromSample16(c.sample), c.word) << c.sample;
  }
  for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{32768, 16384}, Case{32769, 16385}, Case{65533, 32767},
                        Case{65535, 32768}, Case{65535, 32769}, Case{65535, 65535}}) {
    EXPECT_EQ(Sample16FromHostWord(c.word), c.sample) << c.word;
  }
}

// Every word the plug-in can write comes back as itself through a 16-bit file.
TEST(SampleScale16, AHostWordSurvivesTheWayOutAndIn) {
  for (uint32_t h = 0; h <= 32768; ++h) {
    ASSERT_EQ(HostWordFromSample16(Sample16FromHostWord(static_cast<uint16_t>(h))), h);
  }
}

std::vector<uint16_t> EveryWord() {
  std::vector<uint16_t> words(65536);
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 40503u);  // all, shuffled
  return words;
}

// A span form, or the host's own pick (none).
struct Form {
  const char* name;
  std::optional<SampleScaleForm> form;
};
const Form kForms[] = {{"the host's pick", std::nullopt},
                       {"word by word", SampleScaleForm::kWordByWord},
                       {"SSE2", SampleScaleForm::kSse2},
                       {"AVX2", SampleScaleForm::kAvx2}};

void In(const Form& f, const uint16_t* in, uint16_t* out, size_t count) {
  if (f.form) HostWordsFromSamples16(*f.form, in, out, count);
  else HostWordsFromSamples16(in, out, count);
}
void Out(const Form& f, const uint16_t* in, uint16_t* out, size_t count) {
  if (f.form) Samples16FromHostWords(*f.form, in, out, count);
  else Samples16FromHostWords(in, out, count);
}

std::vector<Form> FormsHere() {
  std::vector<Form> forms;
  for (const Form& f : kForms) {
    if (!f.form || HasSampleScaleForm(*f.form)) forms.push_back(f);
  }
  return forms;
}

TEST(SampleScale16, SpansGiveTheWordRulesForEveryWord) {
  const std::vector<uint16_t> words = EveryWord();
  for (const Form& f : FormsHere()) {
    SCOPED_TRACE(f.name);
    std::vector<uint16_t> in(words.size()), out(words.size());
    In(f, words.data(), in.data(), words.size());
    Out(f, words.data(), out.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(in[i], HostWordFromSample16(words[i])) << words[i];
      ASSERT_EQ(out[i], Sample16FromHostWord(words[i])) << words[i];
    }
    // In place.
    std::vector<uint16_t> inPlace = words, outPlace = words;
    In(f, inPlace.data(), inPlace.data(), inPlace.size());
    Out(f, outPlace.data(), outPlace.data(), outPlace.size());
    EXPECT_EQ(inPlace, in);
    EXPECT_EQ(outPlace, out);
  }
}

TEST(SampleScale16, SpansTouchExactlyTheirWordsAtAnyStartAndLength) {
  const std::vector<uint16_t> words = EveryWord();
  constexpr uint16_t kUntouched = 0xBEEF;
  for (const Form& f : FormsHere()) {
    SCOPED_TRACE(f.name);
    for (size_t start = 0; start < 17; ++start) {
      for (size_t count = 0; count < 72; ++count) {
        std::vector<uint16_t> in(96, kUntouched), out(96, kUntouched);
        In(f, words.data() + 1000 + start, in.data() + start, count);
        Out(f, words.data() + 1000 + start, out.data() + start, count);
        for (size_t i = 0; i < in.size(); ++i) {
          const bool inside = i >= start && i < start + count;
          const uint16_t word = words[1000 + i];
          ASSERT_EQ(in[i], inside ? HostWordFromSample16(word) : kUntouched) << start << " " << count << " " << i;
          ASSERT_EQ(out[i], inside ? Sample16FromHostWord(word) : kUntouched) << start << " " << count << " " << i;
        }
      }
    }
  }
}

// Which forms ran, for the log: a form this processor lacks is not tested here.
TEST(SampleScale16, SaysWhichFormsRan) {
  for (const Form& f : kForms) {
    if (f.form) std::printf("%s: %s\n", f.name, HasSampleScaleForm(*f.form) ? "tested" : "not on this processor");
  }
  EXPECT_TRUE(HasSampleScaleForm(SampleScaleForm::kWordByWord));
}

}  // namespace
}  // namespace brivane_host
