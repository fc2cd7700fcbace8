// How the workers of a render get the layer of each frame:
//  - a still or the backdrop is converted to the layer once, and every worker
//    renders over that one buffer (the plug-in only reads its layer);
//  - an image sequence gives each worker a reader of its own, so files are
//    decoded in parallel, each worker converting into its own layer;
//  - a video is decoded in one pass by a reader thread that keeps a few
//    decoded frames ahead; each worker converts its frame into its own layer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frames/frame_source.h"
#include "brivane_host/pixel_buffer.h"
#include "plan/render_plan.h"

namespace brivane_cli {

// Decoded video frames kept ahead of the workers, for each worker: a short
// block each, and one more.
inline constexpr int kDecodedFramesPerWorker = 3;

class LayerFeed {
 public:
  // `source` must outlive the feed; frames are those of `plan`.
  LayerFeed(FrameSource& source, const RenderPlan& plan, int workers);
  ~LayerFeed();

  LayerFeed(const LayerFeed&) = delete;
  LayerFeed& operator=(const LayerFeed&) = delete;

  // The layer of `frame` for `worker`, which asks for its frames in
  // ascending order; valid until that worker's next call. Throws the input's
  // failure; null once Stop() was called.
  brivane_host::PixelBuffer* LayerFor(int worker, int32_t frame);

  // `frame` is not rendered: its decoded picture, if one is read for it, is
  // let go. False once Stop() was called.
  bool Skip(int32_t frame);

  // Whether one reader thread decodes the input in frame order (a video
  // with several workers), a few frames ahead of them.
  bool ReadsInOneOrder() const { return reader_.joinable(); }

  // Ends the reader thread's work: every wait returns.
  void Stop();

 private:
  struct Decoded;
  void ReadInOrder();

  FrameSource& source_;
  const RenderPlan& plan_;
  std::unique_ptr<brivane_host::PixelBuffer> still_;
  std::vector<brivane_host::PixelBuffer> layers_;             // one a worker
  std::vector<std::unique_ptr<FrameSource>> readers_;    // sequence: one a worker

  // Video: frames decoded ahead of the workers, in a ring.
  std::vector<std::unique_ptr<Decoded>> ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace brivane_cli
