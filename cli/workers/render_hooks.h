// What a caller of a render may watch as it runs: each frame as its
// instance rendered it, before it is written. The tests look at the values
// the plug-in was handed through it.
#pragma once

#include <cstdint>
#include <functional>

#include "brivane_host/host.h"

namespace brivane_cli {

struct RenderHooks {
  // After each successful render of `frame`, before it is written; called
  // on the thread of the instance that rendered it, one call at a time.
  std::function<void(int32_t frame, const brivane_host::Host& host, const brivane_host::PixelBuffer& layer,
                     const brivane_host::PixelBuffer& out)>
      afterRender;
};

}  // namespace brivane_cli
