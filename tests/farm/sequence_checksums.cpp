// Prints "FRAME SHA256" for every file of an image sequence, the digest taken
// as `brivane render --checksum` takes it of the rendered frame (A,R,G,B per
// pixel, 16-bit channels little-endian): the frame is read back into the
// host's pixels the way `brivane render --input` would read it.
//   sequence_checksums PATTERN A-B
#include <cstdio>
#include <exception>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "brivane_host/pixel_buffer.h"
#include "images/image_io.h"
#include "frames/pixel_convert.h"
#include "platform/sha256.h"
#include "values/value_parsing.h"

int main(int argc, char** argv) {
  using namespace brivane_cli;
  if (argc != 3) {
    std::fprintf(stderr, "usage: sequence_checksums PATTERN A-B\n");
    return 2;
  }
  try {
    const std::optional<FramePattern> pattern = FramePattern::Find(argv[1]);
    if (!pattern) throw CliError(std::string("'") + argv[1] + "' is not an image-sequence pattern");
    const FrameRange frames = ParseFrameRange("frames", argv[2]);
    for (int32_t frame = frames.first;; ++frame) {
      const Image image = ReadImage(pattern->Format(frame));
      using brivane_host::Depth;
      brivane_host::PixelBuffer pixels(image.width, image.height,
                                       image.type == SampleType::kUInt8 ? Depth::k8 : Depth::k16);
      FillLayer(image, DownsampleFactors{}, pixels.world());
      std::printf("%d %s\n", frame, Sha256Hex(pixels.CanonicalBytes()).c_str());
      if (frame == frames.last) break;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sequence_checksums: %s\n", error.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
