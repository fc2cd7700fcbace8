// Drives the plug-in library through its two exports, as loaded by the
// stand-in host, with a random session: host commands in any order, slider
// tracks with any raw value or keyframes, frame timings with zero, negative
// and huge steps and scales, any downsample factor and pixel aspect, buffers
// from 0x0 to very wide, padded or stored bottom-up, both depths, any shutter
// angle, and host callbacks that fail at chosen calls.
//
// A finding is anything but a clean session: a crash or sanitizer report, a
// problem the host noticed (misused handle, foreign effectRef, malformed
// copy, unbalanced checkout), a leak when the session closes, a write into row
// padding, a 16-bit channel above full scale, a frame rendered from fresh
// caches (twice on one instance, once on a new one) that differs, or frames
// rendered in order whose last differs from the same frame rendered alone.
//
// Bounds that keep one input within milliseconds (documented in
// scripts/fuzz.sh too):
//  - A frame at time T with step S integrates every earlier frame, T/S of
//    them. A time more than kMaxIntegratedFrames steps into the timeline is
//    taken modulo kMaxIntegratedFrames * S, so huge times still come with huge
//    steps, and zero, negative and huge steps and scales stay reachable.
//  - A buffer holds at most kMaxBufferPixels pixels (a row of 4096 at most).
//  - The Amount slider a render receives is held so that its work, flakes x
//    (buffer pixels x discs per flake + kFlakeOverhead), stays within
//    kMaxRenderWork and the session's renders together within
//    kMaxSessionWork; with a 0x0 or 1x1 buffer every raw Amount gets through
//    while the session's budget lasts. Renders after it is spent get none.
//  - A session has at most kMaxOperations operations.
#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_picks.h"
#include "hostsim/host.h"
#include "params/slider_table.h"

namespace brivane_fuzz {
namespace {

using hostsim::Callback;
using hostsim::Depth;
using hostsim::FrameTiming;
using hostsim::Host;
using hostsim::PixelBuffer;
using hostsim::SliderTrack;

constexpr int64_t kMaxIntegratedFrames = 1000;
constexpr int32_t kMaxBufferPixels = 4096;
constexpr double kMaxRenderWork = 2.0e6;
constexpr double kMaxSessionWork = 8.0e6;
constexpr double kFlakeOverhead = 20.0;  // placing a flake, in pixel visits
constexpr double kFlakesPerAmount = 2.5;  // the plug-in's flakes per unit of Amount
constexpr double kDiscsPerStreak = 33.0;  // at most 32 steps, both ends included
constexpr int kMaxOperations = 48;

// BRIVANE_FUZZ_TRACE=1 in the environment prints each operation of a session
// to stderr: how a finding's input is read.
bool Tracing() {
  static const bool on = std::getenv("BRIVANE_FUZZ_TRACE") != nullptr;
  return on;
}

[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...) {
  if (!Tracing()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "plugin_fuzzer finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

hostsim::PluginLibrary& Library() {
  static hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  return library;
}

// Host callbacks whose failure the plug-in must survive. UnlockHandle,
// DisposeHandle and CheckinParam are left out: when one of those "fails" the
// host keeps the lock, block or checkout it was told to give up, and the
// leak that follows is the host's own doing.
constexpr Callback kFailableCallbacks[] = {
    Callback::AddParam,   Callback::CheckAbort, Callback::ReportProgress, Callback::CheckoutParam,
    Callback::CopyPixels, Callback::NewHandle,  Callback::LockHandle,     Callback::HostCos,
    Callback::HostSqrt,   Callback::HostSprintf, Callback::HostStrcpy};

// The frame the host asks for, held to the integration bound.
FrameTiming PickTiming(FuzzedDataProvider& data) {
  FrameTiming timing;
  timing.currentTime = PickEdgy<int32_t>(data);
  timing.localTimeStep = PickEdgy<int32_t>(data);
  timing.timeStep = data.ConsumeBool() ? timing.localTimeStep : PickEdgy<int32_t>(data);
  timing.timeScale = PickEdgy<uint32_t>(data);
  timing.shutterAngle = data.ConsumeBool() ? 0 : PickEdgy<int32_t>(data);
  timing.quality = data.ConsumeBool() ? 1 : PickEdgy<int32_t>(data);
  const auto pickRational = [&data](bool common) {
    if (common) return HostRational{1, 1};
    return HostRational{PickEdgy<int32_t>(data), PickEdgy<uint32_t>(data)};
  };
  timing.downsampleX = pickRational(data.ConsumeBool());
  timing.downsampleY = data.ConsumeBool() ? timing.downsampleX : pickRational(data.ConsumeBool());
  timing.pixelAspect = pickRational(data.ConsumeBool());

  const int64_t time = timing.currentTime;
  const int64_t step = timing.localTimeStep;
  if (time > 0 && step > 0 && time / step > kMaxIntegratedFrames) {
    timing.currentTime = static_cast<int32_t>(time % (step * kMaxIntegratedFrames));
  }
  Trace("  time %d step %d local %d scale %u shutter %d quality %d down %d/%u %d/%u aspect %d/%u\n",
        timing.currentTime, timing.timeStep, timing.localTimeStep, timing.timeScale, timing.shutterAngle,
        timing.quality, timing.downsampleX.num, timing.downsampleX.den, timing.downsampleY.num,
        timing.downsampleY.den, timing.pixelAspect.num, timing.pixelAspect.den);
  return timing;
}

struct BufferShape {
  int32_t width = 0;
  int32_t height = 0;
  Depth depth = Depth::k8;
  int32_t layerPadding = 0;
  bool layerBottomUp = false;
  int32_t outPadding = 0;
  bool outBottomUp = false;
  uint16_t alpha = 0;
  uint16_t tint = 0;
};

// Row padding comes in whole pixels, as every host aligns its rows.
BufferShape PickShape(FuzzedDataProvider& data) {
  BufferShape shape;
  switch (data.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: shape.width = shape.height = data.ConsumeIntegralInRange<int32_t>(0, 1); break;
    case 1: shape.width = kMaxBufferPixels; shape.height = 1; break;
    case 2: shape.width = 1; shape.height = kMaxBufferPixels; break;
    case 3:
      shape.width = data.ConsumeIntegralInRange<int32_t>(0, kMaxBufferPixels);
      shape.height = data.ConsumeIntegralInRange<int32_t>(0, 2);
      break;
    default:
      shape.width = data.ConsumeIntegralInRange<int32_t>(0, 64);
      shape.height = data.ConsumeIntegralInRange<int32_t>(0, 64);
      break;
  }
  shape.depth = data.ConsumeBool() ? Depth::k16 : Depth::k8;
  const int32_t pixelBytes = shape.depth == Depth::k16 ? 8 : 4;
  shape.layerPadding = pixelBytes * data.ConsumeIntegralInRange<int32_t>(0, 3);
  shape.layerBottomUp = data.ConsumeBool();
  shape.outPadding = pixelBytes * data.ConsumeIntegralInRange<int32_t>(0, 3);
  shape.outBottomUp = data.ConsumeBool();
  const uint16_t full = hostsim::FullScale(shape.depth);
  shape.alpha = static_cast<uint16_t>(data.ConsumeIntegralInRange<uint32_t>(0, full));
  shape.tint = static_cast<uint16_t>(data.ConsumeIntegralInRange<uint32_t>(0, full));
  Trace("  %dx%d %s-bit padding %d/%d bottom-up %d/%d alpha %u tint %u\n", shape.width, shape.height,
        shape.depth == Depth::k16 ? "16" : "8", shape.layerPadding, shape.outPadding, shape.layerBottomUp,
        shape.outBottomUp, shape.alpha, shape.tint);
  return shape;
}

PixelBuffer MakeLayer(const BufferShape& shape) {
  PixelBuffer layer(shape.width, shape.height, shape.depth, shape.layerPadding, shape.layerBottomUp);
  const uint32_t full = hostsim::FullScale(shape.depth);
  for (int32_t y = 0; y < shape.height; ++y) {
    for (int32_t x = 0; x < shape.width; ++x) {
      layer.Set(x, y, {shape.alpha, static_cast<uint16_t>(full * static_cast<uint32_t>(x % 7) / 8),
                       static_cast<uint16_t>(full * static_cast<uint32_t>(y % 5) / 8), shape.tint});
    }
  }
  return layer;
}

// What the fuzzer asked the Amount slider to be; the render receives it held
// to the work bound.
struct AmountSetting {
  bool set = false;
  std::vector<hostsim::Keyframe> keys;  // empty: a constant
  int32_t raw = 0;
  int32_t frameDuration = 1;
};

class Session {
 public:
  explicit Session(FuzzedDataProvider& data) : data_(data), host_(Library()) {
    host_.SetReportOnDestruction(false);
    host_.SetLogCalls(false);
    host_.SetCancelFlag(&cancel_, 0);
  }

  void Run() {
    Trace("session of %zu bytes\n", data_.remaining_bytes());
    for (int op = 0; op < kMaxOperations && data_.remaining_bytes() > 0; ++op) {
      const int kind = data_.ConsumeIntegralInRange<int>(0, 16);
      Trace("operation %d\n", kind);
      // One budget for every render of an operation, so that renders compared
      // with each other receive the same Amount.
      renderBudget_ = workLeft_ > kMaxRenderWork ? kMaxRenderWork : (workLeft_ > 0.0 ? workLeft_ : 0.0);
      Step(kind);
      if (!host_.Problems().empty()) {
        Finding("operation " + std::to_string(kind) + ": the host noticed " + host_.Problems().front());
      }
    }
    Close();
  }

 private:
  void Step(int kind) {
    switch (kind) {
      case 0: host_.About(); break;
      case 1: host_.GlobalSetup(); break;
      case 2: host_.ParamSetup(); break;
      case 3: host_.SequenceSetup(); break;
      case 4: host_.SequenceResetup(); break;
      case 5: host_.SequenceSetdown(); break;
      case 6: SendOtherCommand(); break;
      case 7: SetConstantSlider(); break;
      case 8: SetKeyframedSlider(); break;
      case 9: ArmFailure(); break;
      case 10: host_.ClearFailures(); break;
      case 11: RenderOnce(); break;
      case 12: RenderFresh(); break;
      case 13: hostsim::QueryRegistration(Library(), &host_, PickEdgy<int32_t>(data_)); break;
      case 14: cancel_ = data_.ConsumeBool(); host_.SetCancelFlag(&cancel_, PickEdgy<int32_t>(data_)); break;
      case 15: RenderInOrder(); break;
      default:
        // A render command without its records.
        host_.Send(kCommandRender, nullptr, nullptr);
        break;
    }
  }

  // A command code the effect has no work for: it must answer and do nothing.
  void SendOtherCommand() {
    HostCommand command = PickEdgy<uint32_t>(data_);
    switch (command) {
      case kCommandAbout: case kCommandGlobalSetup: case kCommandParamSetup:
      case kCommandSequenceSetup: case kCommandSequenceResetup: case kCommandSequenceSetdown:
      case kCommandRender:
        command = 2;  // the named commands carry their records through the Host's own calls
        break;
      default: break;
    }
    host_.Send(command);
  }

  // The session's tracks are kept, so that a fresh instance can get the same.
  void SetTrack(int index, SliderTrack track) {
    host_.SetSlider(index, track);
    tracks_.insert_or_assign(index, std::move(track));
  }

  int PickSlider() { return data_.ConsumeIntegralInRange<int>(1, brivane::kSliderCount); }

  void SetConstantSlider() {
    const int index = PickSlider();
    const int32_t raw = PickEdgy<int32_t>(data_);
    Trace("  slider %d constant raw %d\n", index, raw);
    if (index == brivane::kParamIndexAmount) {
      amount_ = AmountSetting{true, {}, raw, 1};
      return;
    }
    SetTrack(index, SliderTrack::Constant(raw));
  }

  void SetKeyframedSlider() {
    const int index = PickSlider();
    std::vector<hostsim::Keyframe> keys;
    const int count = data_.ConsumeIntegralInRange<int>(1, 4);
    double frame = PickReal(data_);
    for (int k = 0; k < count; ++k) {
      keys.push_back({frame, PickReal(data_)});
      const double gap = data_.ConsumeBool() ? 0.0 : std::abs(PickReal(data_));
      if (frame + gap <= 1e300) frame += gap;
    }
    int32_t frameDuration = PickEdgy<int32_t>(data_);
    if (frameDuration <= 0) frameDuration = 1;
    Trace("  slider %d keyframes per %d:", index, frameDuration);
    for (const hostsim::Keyframe& key : keys) Trace(" %.17g:%.17g", key.frame, key.value);
    Trace("\n");
    if (index == brivane::kParamIndexAmount) {
      amount_ = AmountSetting{true, keys, 0, frameDuration};
      return;
    }
    SetTrack(index, SliderTrack::Keyframed(std::move(keys), frameDuration));
  }

  void ArmFailure() {
    const auto which = data_.ConsumeIntegralInRange<size_t>(0, std::size(kFailableCallbacks) - 1);
    const int k = data_.ConsumeIntegralInRange<int>(1, 300);
    const int32_t code = PickEdgy<int32_t>(data_);
    Trace("  %s call %d answers %d\n", hostsim::CallbackName(kFailableCallbacks[which]), k, code);
    host_.FailCall(kFailableCallbacks[which], k, code);
  }

  // Sets the Amount track the render at `timing` receives: the fuzzer's own
  // value, or the declared default, held to the work bound.
  void GovernAmount(Host& host, const FrameTiming& timing, const BufferShape& shape) {
    int32_t raw = 0;
    if (amount_.set) {
      raw = amount_.keys.empty()
                ? amount_.raw
                : SliderTrack::Keyframed(amount_.keys, amount_.frameDuration).RawAt(timing.currentTime);
    } else if (!host.declaredParams().empty()) {
      raw = host.declaredParams().front().u.slider.defaultValue;
    } else {
      return;  // nothing declared: the render hands over no slider, which the effect refuses
    }
    const double pixels = static_cast<double>(shape.width) * static_cast<double>(shape.height);
    const double discs = timing.shutterAngle != 0 ? kDiscsPerStreak : 1.0;
    const double perFlake = pixels * discs + kFlakeOverhead;
    const double maxRaw = renderBudget_ / perFlake / kFlakesPerAmount * 65536.0;
    if (maxRaw < 2147483647.0 && raw > static_cast<int32_t>(maxRaw)) {
      raw = raw % (static_cast<int32_t>(maxRaw) + 1);
    }
    if (raw > 0) workLeft_ -= static_cast<double>(raw) / 65536.0 * kFlakesPerAmount * perFlake;
    Trace("  amount raw %d\n", raw);
    host.SetSlider(brivane::kParamIndexAmount, SliderTrack::Constant(raw));
  }

  // One render; returns false when the host could not send it.
  bool Render(Host& host, const FrameTiming& timing, const BufferShape& shape, PixelBuffer& layer,
              PixelBuffer& out, int32_t* code) {
    GovernAmount(host, timing, shape);
    try {
      *code = host.Render(timing, layer, out);
      Trace("  render code %d\n", *code);
    } catch (const hostsim::HostError&) {
      return false;
    }
    if (!out.PaddingIntact()) Finding("the render wrote into the output's row padding");
    if (!layer.PaddingIntact()) Finding("the render wrote into the layer's row padding");
    if (shape.depth == Depth::k16) {
      for (int32_t y = 0; y < out.height(); ++y) {
        for (int32_t x = 0; x < out.width(); ++x) {
          for (uint16_t channel : out.Get(x, y)) {
            if (channel > 32768) Finding("a 16-bit channel above full scale");
          }
        }
      }
    }
    return true;
  }

  void RenderOnce() {
    const FrameTiming timing = PickTiming(data_);
    const BufferShape shape = PickShape(data_);
    PixelBuffer layer = MakeLayer(shape);
    PixelBuffer out(shape.width, shape.height, shape.depth, shape.outPadding, shape.outBottomUp);
    int32_t code = 0;
    Render(host_, timing, shape, layer, out, &code);
  }

  // The same frame from fresh caches, with nothing failing: twice on this
  // instance and once on a new instance with the same sliders. Same code, same
  // pixels, whatever the output held before.
  void RenderFresh() {
    const FrameTiming timing = PickTiming(data_);
    const BufferShape shape = PickShape(data_);
    host_.ClearFailures();
    cancel_ = false;
    PixelBuffer layer = MakeLayer(shape);
    PixelBuffer first(shape.width, shape.height, shape.depth, shape.outPadding, shape.outBottomUp);
    PixelBuffer second(shape.width, shape.height, shape.depth, 0, !shape.outBottomUp);
    PixelBuffer third(shape.width, shape.height, shape.depth, 0, shape.outBottomUp);
    second.Fill({7, 7, 7, 7});
    third.Fill({1, 2, 3, 4});
    int32_t firstCode = 0, secondCode = 0, thirdCode = 0;
    host_.SequenceResetup();
    if (!Render(host_, timing, shape, layer, first, &firstCode)) return;
    host_.SequenceResetup();
    Render(host_, timing, shape, layer, second, &secondCode);
    ExpectSameFrame("one frame from fresh caches on one instance", firstCode, first, secondCode, second);

    // A host told "done" by an AddParam that did nothing holds its
    // declarations shifted: a fresh instance could not receive the same.
    if (!DeclaredInOrder()) return;
    Host fresh(Library());
    fresh.SetReportOnDestruction(false);
    fresh.SetLogCalls(false);
    if (!host_.declaredParams().empty()) fresh.ParamSetup();
    for (const auto& [index, track] : tracks_) fresh.SetSlider(index, track);
    fresh.SequenceSetup();
    const bool sent = Render(fresh, timing, shape, layer, third, &thirdCode);
    fresh.SequenceSetdown();
    const std::vector<std::string> problems = fresh.CheckLeaks();
    if (!problems.empty()) Finding("a fresh instance: " + problems.front());
    // Without a cache the session's instance ends with its own code.
    if (sent && host_.output().sequenceData != nullptr) {
      ExpectSameFrame("one frame from fresh caches on two instances", firstCode, first, thirdCode, third);
    }
  }

  bool DeclaredInOrder() const {
    const std::vector<ParamRecord>& declared = host_.declaredParams();
    if (declared.empty()) return true;
    if (declared.size() != static_cast<size_t>(brivane::kSliderCount)) return false;
    for (size_t i = 0; i < declared.size(); ++i) {
      if (declared[i].paramId != static_cast<int32_t>(i) + 1) return false;
    }
    return true;
  }

  // `what` names the two renders that must agree.
  static void ExpectSameFrame(const char* what, int32_t firstCode, const PixelBuffer& first,
                              int32_t otherCode, const PixelBuffer& other) {
    if (firstCode != otherCode) {
      Finding(std::string(what) + " ended with codes " + std::to_string(firstCode) + " and " +
              std::to_string(otherCode));
    }
    if (firstCode == 0 && !first.SamePixels(other)) Finding(std::string(what) + " gave different pixels");
  }

  // Frames at whole steps rendered in order, each continuing the motion of the
  // one before, and the last of them again alone from a fresh cache: the
  // same pixels.
  void RenderInOrder() {
    FrameTiming timing = PickTiming(data_);
    const BufferShape shape = PickShape(data_);
    const int32_t count = data_.ConsumeIntegralInRange<int32_t>(2, 4);
    const int32_t first = data_.ConsumeIntegralInRange<int32_t>(0, static_cast<int32_t>(kMaxIntegratedFrames) - count);
    int32_t step = timing.localTimeStep > 0 ? timing.localTimeStep : 1;
    if (step > INT32_MAX / (first + count)) step = INT32_MAX / (first + count);
    timing.localTimeStep = step;
    Trace("  frames %d to %d at step %d\n", first, first + count - 1, step);
    host_.ClearFailures();
    cancel_ = false;
    PixelBuffer layer = MakeLayer(shape);
    PixelBuffer inOrder(shape.width, shape.height, shape.depth, shape.outPadding, shape.outBottomUp);
    PixelBuffer alone(shape.width, shape.height, shape.depth, 0, !shape.outBottomUp);
    alone.Fill({5, 5, 5, 5});
    host_.SequenceResetup();
    int32_t inOrderCode = 0, aloneCode = 0;
    for (int32_t frame = first; frame < first + count; ++frame) {
      timing.currentTime = frame * step;
      if (!Render(host_, timing, shape, layer, inOrder, &inOrderCode)) return;
    }
    host_.SequenceResetup();
    Render(host_, timing, shape, layer, alone, &aloneCode);
    ExpectSameFrame("the last of frames rendered in order and the same frame alone", inOrderCode, inOrder,
                    aloneCode, alone);
  }

  // The host closes the instance; nothing may be left behind.
  void Close() {
    host_.ClearFailures();
    cancel_ = false;
    host_.SequenceSetdown();
    const std::vector<std::string> problems = host_.CheckLeaks();
    if (!problems.empty()) Finding("when the session closed: " + problems.front());
  }

  FuzzedDataProvider& data_;
  std::atomic<bool> cancel_{false};
  Host host_;
  AmountSetting amount_;
  std::map<int, SliderTrack> tracks_;
  double workLeft_ = kMaxSessionWork;
  double renderBudget_ = 0.0;
};

}  // namespace
}  // namespace brivane_fuzz

// Loads the plug-in before the first input, so that libFuzzer counts the
// library's coverage from the start.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  brivane_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  brivane_fuzz::Session session(data);
  session.Run();
  return 0;
}
