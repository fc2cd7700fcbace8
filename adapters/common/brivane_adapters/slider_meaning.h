// What each of the effect's sliders means, in words an editor's user reads
// beside it, by the name the effect declares it under.
#pragma once

#include <string>

namespace brivane_adapters {

// A short phrase ("Sway cycles per second"), or null for a slider the list
// does not know, which is then explained by its numbers alone.
const char* SliderMeaning(const std::string& declaredName);

}  // namespace brivane_adapters
