// A production host for one instance of the effect, for adapters that put the
// effect inside another program (a frei0r filter, ...). It owns the records,
// memory handles and slider values, and answers the effect's callbacks; it
// keeps no call log, injects no faults and reports no problems, and a render
// takes nothing from the heap.
//
// The utility callbacks that carry no effectRef (the handle calls, HostCos,
// HostSqrt, HostSprintf, HostStrcpy) are answered by the host that is sending
// a command on the calling thread, so instances on different threads never
// cross. Outside a command NewHandle answers null.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "abi/host_abi.h"
#include "params/slider_table.h"

namespace brivane_adapter {

// The code the host's callbacks answer a malformed call with.
inline constexpr int32_t kBadCallCode = 1001;

// At most the slider table's sliders are kept; a further AddParam is refused.
inline constexpr int kMaxSliders = brivane::kSliderCount;

// NewHandle refuses blocks above this size.
inline constexpr uint64_t kMaxHandleBytes = uint64_t{1} << 30;

// What the host hands the effect for one frame besides pixels and sliders.
struct RenderTiming {
  int32_t currentTime = 0;
  int32_t timeStep = 1;
  int32_t localTimeStep = 1;
  uint32_t timeScale = 25;
  int32_t shutterAngle = 0;  // signed 16.16, 1.0 = one whole frame
  int32_t quality = 1;       // 1 high, 0 draft
};

class EffectHost {
 public:
  explicit EffectHost(MainEntryFn mainEntry);
  // Frees whatever handle the effect left behind.
  ~EffectHost();

  EffectHost(const EffectHost&) = delete;
  EffectHost& operator=(const EffectHost&) = delete;

  // The commands, each with a cleared answer. ParamSetup forgets earlier
  // declarations and sets every slider to its declared default; the instance
  // commands carry the sequence handle from the last answer.
  int32_t GlobalSetup();
  int32_t ParamSetup();
  int32_t SequenceSetup();
  int32_t SequenceResetup();
  int32_t SequenceSetdown();

  // Sends the render command: index 0 is `layer`, 1..n the sliders with
  // their current values. Both worlds stay the caller's.
  int32_t Render(const RenderTiming& timing, const PixelWorld& layer, PixelWorld& out);

  // The records the effect declared, in order (slider index = position + 1).
  int sliderCount() const { return sliderCount_; }
  const ParamRecord& declared(int sliderIndex) const;

  // The raw 16.16 value a slider has at every time. Index 1..sliderCount().
  void SetSliderRaw(int sliderIndex, int32_t raw);
  int32_t sliderRaw(int sliderIndex) const;

  const HostOutput& output() const { return output_; }

  // The callbacks (the C entry points forward here).
  int32_t OnAddParam(int32_t index, const ParamRecord* record);
  int32_t OnCheckoutParam(int32_t index, ParamRecord* record) const;
  MemHandle OnNewHandle(uint64_t size);
  void* OnLockHandle(MemHandle handle) const;
  void OnDisposeHandle(MemHandle handle);

  // The host sending a command on this thread, or null.
  static EffectHost* Current();

 private:
  struct Block;

  int32_t Send(HostCommand command, ParamRecord** params, PixelWorld* out);
  void ClearAnswer();
  void FillRecord(int32_t index, ParamRecord& record) const;

  MainEntryFn mainEntry_;
  HostInput input_{};
  HostOutput output_{};
  int32_t serviceBrokerStandIn_ = 0;

  std::array<ParamRecord, kMaxSliders> declared_{};
  std::array<int32_t, kMaxSliders> sliderRaw_{};
  int sliderCount_ = 0;

  PixelWorld layer_{};  // the layer of the render being sent
  std::array<ParamRecord, kMaxSliders + 1> renderRecords_{};
  std::array<ParamRecord*, kMaxSliders + 1> renderParams_{};

  // Live blocks; the effect holds one per sequence, so this stays tiny and
  // changes only at sequence setup and set-down.
  std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace brivane_adapter
