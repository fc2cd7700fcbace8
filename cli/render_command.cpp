#include "render_command.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "cli_error.h"
#include "complete_frames.h"
#include "frame_sink.h"
#include "frame_source.h"
#include "instance_budget.h"
#include "interrupt.h"
#include "pixel_convert.h"
#include "progress.h"
#include "render_plan.h"
#include "render_workers.h"
#include "value_ranges.h"

namespace brivane_cli {

std::string PluginFailure(const std::string& what, int32_t code, const HostOutput& output) {
  std::string line = "the plug-in failed " + what + " with code " + std::to_string(code);
  if ((output.outFlags & kOutFlagShowMessage) != 0) {
    std::string message(output.message, strnlen(output.message, sizeof output.message));
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    if (!message.empty()) line += ": " + message;
  }
  return line;
}

int RunRenderCommand(brivane_host::Host& host, const RenderRequest& request, const std::atomic<bool>& cancelled,
                     std::ostream& checksums, const RenderHooks& hooks) {
  const RenderSettings settings = ParseRenderSettings(request);
  CheckSliderRanges(settings.sliders, host.declaredParams());
  std::unique_ptr<FrameSource> source =
      OpenFrameSource(settings.input, settings.size.value_or(FrameSize{}), settings.frameLimit);
  const RenderPlan plan =
      ResolvePlan(settings, {source->width(), source->height(), source->sampleType(), source->frames(), source->rate()});
  if (settings.chunk)
    std::fprintf(stderr, "brivane: %s\n",
                 BlockNote(*settings.chunk, plan.requestedFrames,
                           plan.emptyBlock ? std::nullopt : std::optional<FrameRange>(plan.frames))
                     .c_str());
  if (plan.emptyBlock) return kExitOk;
  const int32_t jobs = ResolveJobs(request.jobs, plan.FrameCount(),
                                   InstanceBytes(InstanceShapeOf(plan, *source, settings.out.has_value())));
  source->CheckFrames(plan.frames);
  std::unique_ptr<FrameSink> sink =
      OpenFrameSink(settings.out, plan.frames, plan.layerWidth, plan.layerHeight, plan.rate());

  const CompleteFrames complete =
      settings.skipExisting
          ? CompleteFrames::Find(*settings.out, plan.frames, plan.layerWidth, plan.layerHeight, plan.depth)
          : CompleteFrames{};
  if (complete.count() > 0)
    std::fprintf(stderr, "brivane: %lld of %lld frames already complete, skipped (--skip-existing)\n",
                 static_cast<long long>(complete.count()), static_cast<long long>(plan.FrameCount()));

  ProgressBar progress(plan.FrameCount() - complete.count(), !settings.quiet && StderrIsTerminal());
  int64_t framesDone = 0;
  int64_t framesAgain = 0;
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
      if (settings.checksum) {
        checksums << frame << ' ' << rendered->checksum << std::endl;
        // Lost checksums are a failed run, not a quiet success.
        if (!checksums) throw CliError("cannot write the checksums to standard output");
      }
      if (sink) sink->Commit(frame, rendered->output);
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
  progress.Finish();
  if (framesAgain > 0)
    std::fprintf(stderr, "brivane: %lld frame%s rendered again to continue the motion history\n",
                 static_cast<long long>(framesAgain), framesAgain == 1 ? "" : "s");
  return kExitOk;
}

}  // namespace brivane_cli
