// The input's pictures for the preview's workers, which ask for frames in
// any order, at once:
//  - a still or the backdrop has one picture, drawn into a worker's layer
//    one worker at a time;
//  - an image sequence gives each worker a reader of its own;
//  - a video has one decoder, which only goes forwards: the frames it last
//    decoded are kept for the others, and a frame before them starts the
//    decoder again from the first frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "frames/frame_source.h"

namespace brivane_cli {

// Decoded video frames kept for the workers: at most this many bytes, and
// never fewer than two frames.
inline constexpr size_t kKeptVideoBytes = size_t{512} << 20;

class FrameStore {
 public:
  // `reopen` opens the same input again (a video to be decoded anew).
  FrameStore(std::unique_ptr<FrameSource> source, std::function<std::unique_ptr<FrameSource>()> reopen,
             int workers);

  // Whether the input has frames of its own (a sequence or a video); if not,
  // every frame's layer is the same.
  bool HasFrames() const { return hasFrames_; }

  // Fills `layer` (sides of the input after `downsample`) with frame
  // `frame`, for worker `worker`. False when `cancelled` rose before the
  // layer was filled (a video is decoded frame by frame up to the frame,
  // asking each time). Throws the input's CliError.
  bool FillLayerOf(int worker, int32_t frame, DownsampleFactors downsample, PixelWorld& layer,
                   const std::atomic<bool>& cancelled);

 private:
  std::shared_ptr<const Image> VideoFrame(int32_t frame, const std::atomic<bool>& cancelled);

  std::unique_ptr<FrameSource> source_;
  const std::function<std::unique_ptr<FrameSource>()> reopen_;
  const bool hasFrames_;
  std::vector<std::unique_ptr<FrameSource>> readers_;  // a sequence: one per worker after the first

  std::mutex mutex_;  // the still's drawing, the video decoder and its kept frames
  int32_t nextVideoFrame_ = 0;
  std::deque<std::pair<int32_t, std::shared_ptr<const Image>>> kept_;  // newest last
};

}  // namespace brivane_cli
