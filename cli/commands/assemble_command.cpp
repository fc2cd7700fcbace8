#include "commands/assemble_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "brivane_host/pixel_buffer.h"
#include "images/image_io.h"
#include "platform/interrupt.h"
#include "frames/output_over_input.h"
#include "frames/pixel_convert.h"
#include "values/value_parsing.h"
#include "video/video_containers.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

std::string RangeText(FrameRange range) { return std::to_string(range.first) + "-" + std::to_string(range.last); }

// Every frame on disk, when none are asked for: then the files must run
// without a gap.
FrameRange FramesOnDisk(const FramePattern& pattern) {
  const std::vector<int32_t> existing = pattern.ExistingFrames();
  if (existing.empty()) throw CliError("no files match the sequence '" + pattern.text() + "'");
  return {existing.front(), existing.back()};
}

// Every frame of `frames` is there, readable and of one size; the header of
// the first frame tells the size and sample type.
ImageHeader CheckFrames(const FramePattern& pattern, FrameRange frames, const std::atomic<bool>& cancelled) {
  ImageHeader first;
  for (int32_t frame = frames.first;; ++frame) {
    if (cancelled) return first;
    const std::string name = pattern.Format(frame);
    std::error_code error;
    if (!std::filesystem::exists(name, error))
      throw CliError("frame " + std::to_string(frame) + " is missing: '" + name + "' (frames " + RangeText(frames) +
                     " are needed)");
    const ImageHeader header = ReadImageHeader(name);
    if (frame == frames.first) first = header;
    if (header.width != first.width || header.height != first.height)
      throw CliError("frame '" + name + "' is " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                     ", not " + std::to_string(first.width) + "x" + std::to_string(first.height) +
                     " like frame " + std::to_string(frames.first));
    if (frame == frames.last) break;
  }
  return first;
}

}  // namespace

void AddAssembleOptions(CLI::App& assemble, AssembleRequest& request) {
  assemble.add_option("pattern", request.pattern, "The image sequence: name.%04d.png or name.####.png")
      ->required()
      ->type_name("PATTERN");
  assemble.add_option("--frames", request.frames, "Frames A to B, or 0 to N-1 (default: every frame on disk)")
      ->type_name("A-B|N");
  assemble.add_option("--fps", request.fps, "Frame rate: time scale N, frame duration M (default 24)")
      ->type_name("N[/M]");
  assemble.add_option("-o,--out", request.out, "The video to write (" + WrittenVideoExtensions(" ") + ")")
      ->required()
      ->type_name("FILE");
  assemble.add_flag("-q,--quiet", request.quiet, "No closing line");
  assemble.add_flag("--check-only", request.checkOnly,
                    "Check the command line and stop: the pattern, frames and rate, the video's name, folder and "
                    "encoder; the frames are not read and need not be there yet (a farm's pre-flight check)");
}

int RunAssembleCommand(const AssembleRequest& request, const std::atomic<bool>& cancelled) {
  const std::optional<FramePattern> pattern = FramePattern::Find(request.pattern);
  if (!pattern)
    throw UsageError("'" + request.pattern + "' is not an image-sequence pattern (name.%04d.png or name.####.png)");
  if (request.out.empty()) throw UsageError("--out: the file name is empty");
  if (!IsVideoOutputName(request.out))
    throw UsageError("--out '" + request.out + "' is not a video name (" + WrittenVideoExtensions(" ") + ")");
  const Rate rate = request.fps ? ParseRate("--fps", *request.fps) : Rate{24, 1};
  const std::optional<FrameRange> framesAsked =
      request.frames ? std::optional<FrameRange>(ParseFrameRange("--frames", *request.frames)) : std::nullopt;
  RefuseOutputOverInput(request.pattern, request.out, framesAsked);  // before anything is read
  const FrameRange frames = framesAsked ? *framesAsked : FramesOnDisk(*pattern);
  CheckVideoOutput(request.out, rate, int64_t{frames.last} - frames.first + 1,
                   request.fps ? "--fps '" + *request.fps + "': " : "--out '" + request.out + "': ");
  if (request.checkOnly) {
    if (!request.quiet)
      std::fprintf(stderr, "brivane: checked, nothing read or written (--check-only): frames %s into '%s'\n",
                   RangeText(frames).c_str(), request.out.c_str());
    return kExitOk;
  }

  const ImageHeader header = CheckFrames(*pattern, frames, cancelled);
  if (cancelled) return InterruptExitCode();
  // The depth `brivane render` gives such frames by default, so that the
  // encoder is fed what a render from the same pixels feeds it.
  using brivane_host::Depth;
  brivane_host::PixelBuffer frame(header.width, header.height,
                                  header.type == SampleType::kUInt8 ? Depth::k8 : Depth::k16);
  VideoWriter writer(request.out, header.width, header.height, rate);
  std::vector<uint8_t> bytes;
  int64_t joined = 0;
  for (int32_t number = frames.first;; ++number) {
    if (cancelled) {
      std::fprintf(stderr, "brivane: interrupted after %lld frames; no video written\n",
                   static_cast<long long>(joined));
      return InterruptExitCode();  // the writer's destructor leaves nothing behind
    }
    const std::string name = pattern->Format(number);
    const Image image = ReadImage(name);
    if (image.width != header.width || image.height != header.height)
      throw CliError("frame '" + name + "' changed size while the video was written");
    FillLayer(image, DownsampleFactors{}, frame.world());
    VideoFrameFromWorld(frame.world(), writer.keepsAlpha(), bytes);
    writer.WriteFrame(bytes);
    ++joined;
    if (number == frames.last) break;
  }
  writer.Finish();
  if (!request.quiet)
    std::fprintf(stderr, "brivane: %lld frames (%s) joined into '%s'\n", static_cast<long long>(joined),
                 RangeText(frames).c_str(), request.out.c_str());
  return kExitOk;
}

}  // namespace brivane_cli
