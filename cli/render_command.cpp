#include "render_command.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "cli_error.h"
#include "complete_frames.h"
#include "frame_sink.h"
#include "frame_source.h"
#include "interrupt.h"
#include "pixel_convert.h"
#include "progress.h"
#include "render_plan.h"
#include "sha256.h"
#include "value_ranges.h"

namespace brivane_cli {
namespace {

// Sends sequence set-down however the run ends.
class SequenceGuard {
 public:
  explicit SequenceGuard(hostsim::Host& host) : host_(host) {
    const int32_t code = host_.SequenceSetup();
    if (code != 0) throw CliError(PluginFailure("sequence setup", code, host_.output()));
  }
  ~SequenceGuard() { host_.SequenceSetdown(); }

 private:
  hostsim::Host& host_;
};

// The host's cancel flag and progress observer refer to this run's locals:
// they are taken back however the run ends.
class HostHooksGuard {
 public:
  explicit HostHooksGuard(hostsim::Host& host) : host_(host) {}
  ~HostHooksGuard() {
    host_.SetProgressObserver(nullptr);
    host_.SetCancelFlag(nullptr, 0);
  }

 private:
  hostsim::Host& host_;
};

}  // namespace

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

int RunRenderCommand(hostsim::Host& host, const RenderRequest& request, const std::atomic<bool>& cancelled,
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

  ApplySliders(plan, host);
  ProgressBar progress(plan.FrameCount() - complete.count(), !settings.quiet && StderrIsTerminal());
  int64_t framesDone = 0;
  HostHooksGuard hooksGuard(host);
  host.SetCancelFlag(&cancelled, kUserCancelledCode);
  host.SetProgressObserver([&](int32_t done, int32_t total) {
    progress.Update(framesDone, total > 0 ? static_cast<double>(done) / total : 0.0);
  });

  hostsim::PixelBuffer layer(plan.layerWidth, plan.layerHeight, plan.depth);
  hostsim::PixelBuffer out(plan.layerWidth, plan.layerHeight, plan.depth);
  {
    SequenceGuard sequence(host);
    for (int32_t frame = plan.frames.first;; ++frame) {
      if (cancelled) break;
      if (complete.Contains(frame)) {
        if (frame == plan.frames.last) break;
        continue;
      }
      FillLayer(source->Frame(frame), plan.downsample, layer.world());
      const int32_t code = host.Render(plan.TimingFor(frame), layer, out);
      if (cancelled) break;  // the frame in progress is discarded
      if (code != 0) throw CliError(PluginFailure("to render frame " + std::to_string(frame), code, host.output()));
      if (hooks.afterRender) hooks.afterRender(frame, host, layer, out);
      if (settings.checksum) {
        checksums << frame << ' ' << Sha256Hex(out.CanonicalBytes()) << std::endl;
        // Lost checksums are a failed run, not a quiet success.
        if (!checksums) throw CliError("cannot write the checksums to standard output");
      }
      if (sink) sink->Write(frame, out.world());
      progress.Update(++framesDone);
      if (frame == plan.frames.last) break;
    }
  }
  if (cancelled) {
    progress.Stop();
    std::fprintf(stderr, "brivane: interrupted after %lld of %lld frames\n", static_cast<long long>(framesDone),
                 static_cast<long long>(plan.FrameCount()));
    return InterruptExitCode();  // the sink's destructor removes an unfinished video
  }
  if (sink) sink->Finish();
  progress.Finish();
  return kExitOk;
}

}  // namespace brivane_cli
