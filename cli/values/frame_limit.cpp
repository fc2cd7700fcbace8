#include "values/frame_limit.h"

#include <cstdio>

namespace brivane_cli {

void CheckFrameSize(const FrameLimit& limit, const std::string& what, int64_t width, int64_t height, int exitCode) {
  if (limit.Admits(width, height)) return;
  // Tenths of a megapixel, rounded up: a frame just over the limit never
  // reads as equal to it.
  const int64_t pixels = width * height;
  const int64_t tenths = (pixels + 99999) / 100000;
  char megapixels[32];
  std::snprintf(megapixels, sizeof megapixels, "%lld.%lld", static_cast<long long>(tenths / 10),
                static_cast<long long>(tenths % 10));
  throw CliError(what + " is too large: " + std::to_string(width) + "x" + std::to_string(height) + " is " +
                     megapixels + " megapixels, over the limit of " + std::to_string(limit.maxMegapixels) +
                     " megapixels (--max-megapixels)",
                 exitCode);
}

}  // namespace brivane_cli
