#include "commands/render_command.h"

#include <cstdio>
#include <ostream>

#include "platform/cli_error.h"
#include "farm/complete_frames.h"
#include "frames/frame_sink.h"
#include "frames/frame_source.h"
#include "workers/instance_budget.h"
#include "platform/interrupt.h"
#include "frames/output_over_input.h"
#include "frames/pixel_convert.h"
#include "commands/progress.h"
#include "plan/render_plan.h"
#include "workers/render_workers.h"
#include "plan/value_ranges.h"

namespace brivane_cli {

namespace {

void PrintChecksums(std::ostream& checksums, const std::string& lines) {
  checksums << lines << std::flush;
  // Lost checksums are a failed run, not a quiet success.
  if (!checksums) throw CliError("cannot write the checksums to standard output");
}

}  // namespace

int RunRenderCommand(brivane_host::Host& host, const RenderRequest& request, const std::atomic<bool>& cancelled,
                     std::ostream& checksums, const RenderHooks& hooks) {
  const RenderSettings settings = ParseRenderSettings(request);
  CheckSliderRanges(settings.sliders, host.declaredParams());
  RefuseOutputOverInput(settings.input, settings.out, settings.frames);  // before anything is read
  std::unique_ptr<FrameSource> source =
      OpenFrameSource(settings.input, settings.size.value_or(FrameSize{}), settings.frameLimit);
  const RenderPlan plan =
      ResolvePlan(settings, {source->width(), source->height(), source->sampleType(), source->frames(), source->rate()});
  // Every task of a farm checks the whole command line, its block empty or not.
  CheckOutput(settings.out, plan.requestedFrames, plan.rate());
  const int32_t jobs = ResolveJobs(request.jobs, plan.FrameCount(),
                                   InstanceBytes(InstanceShapeOf(plan, *source, settings.out.has_value())));
  if (settings.chunk)
    std::fprintf(stderr, "brivane: %s\n",
                 BlockNote(*settings.chunk, plan.requestedFrames,
                           plan.emptyBlock ? std::nullopt : std::optional<FrameRange>(plan.frames))
                     .c_str());
  if (settings.checkOnly) {
    source->CheckFrames(plan.requestedFrames, cancelled);
    const std::string into = settings.out ? " into '" + *settings.out + "'" : ", no output";
    if (!settings.quiet)
      std::fprintf(stderr, "brivane: checked, nothing rendered (--check-only): frames %d-%d of %dx%d%s\n",
                   plan.requestedFrames.first, plan.requestedFrames.last, plan.layerWidth, plan.layerHeight,
                   into.c_str());
    return kExitOk;
  }
  if (plan.emptyBlock) return kExitOk;
  source->CheckFrames(plan.frames, cancelled);
  std::unique_ptr<FrameSink> sink =
      OpenFrameSink(settings.out, plan.frames, plan.layerWidth, plan.layerHeight, plan.rate());

  const CompleteFrames complete =
      settings.skipExisting
          ? CompleteFrames::Find(*settings.out, plan.frames, plan.layerWidth, plan.layerHeight, plan.depth, cancelled)
          : CompleteFrames{};
  if (complete.count() > 0)
    std::fprintf(stderr, "brivane: %lld of %lld frames already complete, skipped (--skip-existing)\n",
                 static_cast<long long>(complete.count()), static_cast<long long>(plan.FrameCount()));

  ProgressBar progress(plan.FrameCount() - complete.count(), !settings.quiet && StderrIsTerminal());
  int64_t framesDone = 0;
  int64_t framesAgain = 0;
  std::string heldChecksums;
  {
    RenderWorkers workers(host, *source, plan, jobs, sink.get(), cancelled, settings.checksum, hooks,
                          [&complete](int32_t frame) { return complete.Contains(frame); });
    workers.Start();
    // The frames come back in order, whichever instance rendered them.
    for (int64_t index = 0; index < plan.FrameCount(); ++index) {
      FrameSlot* rendered = workers.schedule().WaitFor(
          index, cancelled, [&](double withinFrame) { progress.Update(framesDone, withinFrame); });
      if (rendered == nullptr) break;  // interrupted: the frames in progress are discarded
      const int32_t frame = static_cast<int32_t>(plan.frames.first + index);
      if (complete.Contains(frame)) {  // already on disk: neither rendered nor written
        workers.schedule().Release(index);
        continue;
      }
      // A checksum line stands for a frame on the disk: it follows the
      // frame's write, and for a video, whose frames are there only once the
      // encoder has finished, the whole video.
      if (sink) sink->Commit(frame, rendered->output);
      if (settings.checksum) {
        const std::string line = std::to_string(frame) + ' ' + rendered->checksum + '\n';
        if (sink && sink->WholeAtFinish()) heldChecksums += line;
        else PrintChecksums(checksums, line);
      }
      workers.schedule().Release(index);
      progress.Update(++framesDone);
    }
    framesAgain = workers.framesRenderedAgain();
  }
  if (cancelled) {
    progress.Stop();
    std::fprintf(stderr, "brivane: interrupted after %lld of %lld frames\n", static_cast<long long>(framesDone),
                 static_cast<long long>(plan.FrameCount()));
    return InterruptExitCode();  // the sink's destructor removes an unfinished video
  }
  if (sink) sink->Finish();
  if (!heldChecksums.empty()) PrintChecksums(checksums, heldChecksums);
  progress.Finish();
  if (framesAgain > 0)
    std::fprintf(stderr, "brivane: %lld frame%s rendered again to continue the motion history\n",
                 static_cast<long long>(framesAgain), framesAgain == 1 ? "" : "s");
  return kExitOk;
}

}  // namespace brivane_cli
