// Feeds any text to the command's value parsers. A parser either returns a
// value that keeps its documented promises or throws the usage CliError;
// a crash, a sanitizer report, any other exception or a broken promise is a
// finding. The first byte picks the parser, the rest is the text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/cli_error.h"
#include "values/value_parsing.h"

namespace {

using namespace brivane_cli;

// Ends the process instead of throwing, so the catch clauses in the entry point can't swallow a
// finding raised inside Parse. The flush comes first because abort() need not write out buffered
// streams.
[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "value_parsing_fuzzer finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Takes a plain C string so that a std::string is built only when a promise fails, not on each
// passing check.
void Expect(bool promise, const char* what) {
  if (!promise) Finding(what);
}

// Runs one parser and checks what it returns; exceptions pass through to the entry point, which
// judges them.
void Parse(uint8_t parser, const std::string& text) {
  const std::string flag = "--value";
  // The modulus must equal the number of cases, default included: byte 25 gives 12 and lands in
  // default, byte 26 wraps to case 0. Changing it remaps which parser a saved input reaches.
  switch (parser % 13) {
    case 0: {
      int64_t value = 0;
      // The result is ignored: only a crash, a sanitizer report or an exception counts here.
      ParseInteger(text, value);
      break;
    }
    case 1: {
      double value = 0;
      // A false return means the text was refused, so the value is checked only on true.
      if (ParseFinite(text, value)) Expect(std::isfinite(value), "ParseFinite gave a value that is not finite");
      break;
    }
    case 2: {
      const Rate rate = ParseRate(flag, text);
      Expect(rate.timeScale >= 1 && rate.frameDuration >= 1, "a rate with a zero or negative part");
      break;
    }
    case 3: Expect(ParseTimeScale(flag, text) >= 1, "a time scale of zero"); break;
    case 4: Expect(ParsePositiveInt32(flag, text) >= 1, "a positive number below 1"); break;
    case 5: ParseInt32(flag, text); break;
    case 6: Expect(std::isfinite(ParseReal(flag, text)), "a real number that is not finite"); break;
    case 7: {
      const FrameRange range = ParseFrameRange(flag, text);
      // Equal ends pass, as a range of one frame.
      Expect(range.first >= 0 && range.first <= range.last, "a frame range out of order or below 0");
      break;
    }
    case 8: Expect(ParseFrameNumber(flag, text) >= 0, "a negative frame number"); break;
    case 9: {
      const SliderSetting setting = ParseSliderSetting(flag, text);
      if (!setting.keyframed) {
        Expect(std::isfinite(setting.constant) && setting.keys.empty(), "a bad constant slider");
        break;
      }
      Expect(!setting.keys.empty(), "a keyframed slider without keyframes");
      for (size_t i = 0; i < setting.keys.size(); ++i) {
        Expect(std::isfinite(setting.keys[i].frame) && std::isfinite(setting.keys[i].value),
               "a keyframe that is not finite");
        // Strictly ascending: keys at 0 and 12 pass, two keys at 12 do not. The guard keeps i - 1
        // from wrapping at the first key.
        if (i > 0) Expect(setting.keys[i - 1].frame < setting.keys[i].frame, "keyframes not ascending");
      }
      break;
    }
    case 10: {
      const DownsampleFactors factors = ParseDownsample(flag, text);
      Expect(factors.x >= 1 && factors.y >= 1, "a downsample factor below 1");
      break;
    }
    case 11: {
      const Ratio ratio = ParsePixelAspect(flag, text);
      Expect(ratio.num >= 1 && ratio.den >= 1, "a pixel aspect part below 1");
      break;
    }
    default: {
      const FrameSize size = ParseFrameSize(flag, text);
      Expect(size.width >= 1 && size.height >= 1 && size.width <= kMaxBackdropSide &&
                 size.height <= kMaxBackdropSide,
             "a frame size outside 1..the largest side");
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  // A one-byte input gives empty text. Passing the length keeps embedded zero bytes in the text.
  const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  try {
    Parse(bytes[0], text);
  } catch (const CliError& error) {
    // The one failure a parser may report: a usage error naming the flag.
    if (error.exitCode() != kExitUsage) Finding(std::string("a CliError that is not a usage error: ") + error.what());
    // This literal must match the flag that Parse hands to the parsers.
    if (std::string(error.what()).find("--value") == std::string::npos) {
      Finding(std::string("a CliError that does not name the flag: ") + error.what());
    }
  } catch (const std::exception& error) {
    Finding(std::string("an exception other than CliError: ") + error.what());
  } catch (...) {
    Finding("an exception that is not a std::exception");
  }
  return 0;
}
