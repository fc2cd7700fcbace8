// The two depths of the host's pixel buffers, said once for the plug-in's
// pixel types, the hosts and the command: the bytes of one pixel, the full
// scale of a channel, and the flag that tells a buffer's depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_abi.h"

namespace brivane {

struct PixelDepthFacts {
  size_t bytesPerPixel;  // alpha, red, green, blue
  int32_t fullScale;     // a channel's value for 1.0
  int32_t worldFlags;    // the flag bits a buffer of this depth carries
};

// Four bytes, full scale 255.
inline constexpr PixelDepthFacts kDepth8{4, 255, 0};
// Four 16-bit words, full scale 32768 (not 65535: the host's 16-bit white).
inline constexpr PixelDepthFacts kDepth16{8, 32768, kWorldFlagDeep};

constexpr bool IsDeep(const PixelWorld& world) { return (world.worldFlags & kWorldFlagDeep) != 0; }

constexpr const PixelDepthFacts& DepthOf(const PixelWorld& world) { return IsDeep(world) ? kDepth16 : kDepth8; }

constexpr size_t BytesPerPixel(const PixelWorld& world) { return DepthOf(world).bytesPerPixel; }

}  // namespace brivane
