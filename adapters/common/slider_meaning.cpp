#include "brivane_adapters/slider_meaning.h"

namespace brivane_adapters {

const char* SliderMeaning(const std::string& declaredName) {
  struct Phrase {
    const char* name;
    const char* phrase;
  };
  static constexpr Phrase kPhrases[] = {
      {"Amount", "How much snow: 2.5 flakes per unit"},
      {"Speed", "Fall speed: 1 falls 256 scene units per second, below 0 rises"},
      {"Amplitude", "Sideways sway in scene units"},
      {"Frequency", "Sway cycles per second"},
      {"Flake Size", "Flake radius: 2 pixels per unit at middle depth"},
      {"Source Depth", "Where the picture sits among the flakes: 0 in front of all, 1 behind all"},
      {"Opacity", "Peak flake opacity, 1 = opaque"},
  };
  for (const Phrase& phrase : kPhrases) {
    if (declaredName == phrase.name) return phrase.phrase;
  }
  return nullptr;
}

}  // namespace brivane_adapters
