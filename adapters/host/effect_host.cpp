#include "effect_host.h"

#include <cstring>
#include <new>

#include "host_callbacks.h"

namespace brivane_adapter {

struct EffectHost::Block {
  void* slot = nullptr;  // what the MemHandle points at: the block's address
  std::unique_ptr<uint8_t[]> bytes;
};

EffectHost::EffectHost(MainEntryFn mainEntry) : mainEntry_(mainEntry) {
  input_.interact = detail::Interact();
  input_.utils = &detail::Utilities();
  input_.effectRef = this;
  input_.quality = 1;
  input_.timeStep = 1;
  input_.localTimeStep = 1;
  input_.timeScale = 25;
  input_.downsampleX = {1, 1};
  input_.downsampleY = {1, 1};
  input_.pixelAspect = {1, 1};
  // The render command wants a non-null broker; the effect asks it nothing.
  input_.serviceBroker = &serviceBrokerStandIn_;
  for (size_t i = 0; i < renderRecords_.size(); ++i) renderParams_[i] = &renderRecords_[i];
}

EffectHost::~EffectHost() = default;  // blocks_ frees any block left behind

int32_t EffectHost::Send(HostCommand command, ParamRecord** params, PixelWorld* out) {
  detail::ScopedCurrentHost current(this);
  return mainEntry_(command, &input_, &output_, params, out, nullptr);
}

void EffectHost::ClearAnswer() {
  output_.outFlags = 0;
  std::memset(output_.message, 0, sizeof output_.message);
}

int32_t EffectHost::GlobalSetup() {
  ClearAnswer();
  return Send(kCommandGlobalSetup, nullptr, nullptr);
}

int32_t EffectHost::ParamSetup() {
  ClearAnswer();
  sliderCount_ = 0;
  const int32_t code = Send(kCommandParamSetup, nullptr, nullptr);
  for (int i = 0; i < sliderCount_; ++i) sliderRaw_[i] = declared_[i].u.slider.defaultValue;
  return code;
}

int32_t EffectHost::SequenceSetup() {
  ClearAnswer();
  return Send(kCommandSequenceSetup, nullptr, nullptr);
}

int32_t EffectHost::SequenceResetup() {
  ClearAnswer();
  input_.sequenceData = output_.sequenceData;
  return Send(kCommandSequenceResetup, nullptr, nullptr);
}

int32_t EffectHost::SequenceSetdown() {
  ClearAnswer();
  input_.sequenceData = output_.sequenceData;
  return Send(kCommandSequenceSetdown, nullptr, nullptr);
}

int32_t EffectHost::Render(const RenderTiming& timing, const PixelWorld& layer, PixelWorld& out) {
  input_.currentTime = timing.currentTime;
  input_.timeStep = timing.timeStep;
  input_.localTimeStep = timing.localTimeStep;
  input_.timeScale = timing.timeScale;
  input_.shutterAngle = timing.shutterAngle;
  input_.quality = timing.quality;
  input_.sequenceData = output_.sequenceData;
  layer_ = layer;
  for (int32_t index = 0; index <= sliderCount_; ++index) {
    FillRecord(index, renderRecords_[static_cast<size_t>(index)]);
  }
  ClearAnswer();
  return Send(kCommandRender, renderParams_.data(), &out);
}

const ParamRecord& EffectHost::declared(int sliderIndex) const {
  return declared_[static_cast<size_t>(sliderIndex - 1)];
}

void EffectHost::SetSliderRaw(int sliderIndex, int32_t raw) {
  if (sliderIndex >= 1 && sliderIndex <= sliderCount_) sliderRaw_[static_cast<size_t>(sliderIndex - 1)] = raw;
}

int32_t EffectHost::sliderRaw(int sliderIndex) const {
  return sliderIndex >= 1 && sliderIndex <= sliderCount_ ? sliderRaw_[static_cast<size_t>(sliderIndex - 1)] : 0;
}

// Index 0 carries the current layer; a slider its declared record with the
// current value. Every time answers the same: sliders are constant here.
void EffectHost::FillRecord(int32_t index, ParamRecord& record) const {
  if (index == 0) {
    std::memset(&record, 0, sizeof record);
    record.u.layer = layer_;
    return;
  }
  record = declared_[static_cast<size_t>(index - 1)];
  record.u.slider.value = sliderRaw_[static_cast<size_t>(index - 1)];
}

int32_t EffectHost::OnAddParam(int32_t /*index*/, const ParamRecord* record) {
  if (record == nullptr || sliderCount_ >= kMaxSliders) return kBadCallCode;
  declared_[static_cast<size_t>(sliderCount_++)] = *record;
  return kHostCodeOk;
}

int32_t EffectHost::OnCheckoutParam(int32_t index, ParamRecord* record) const {
  if (record == nullptr || index < 0 || index > sliderCount_) return kBadCallCode;
  FillRecord(index, *record);
  return kHostCodeOk;
}

MemHandle EffectHost::OnNewHandle(uint64_t size) {
  if (size > kMaxHandleBytes) return nullptr;
  auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
  if (!block) return nullptr;
  // One byte at least, so that even an empty block has an address.
  block->bytes.reset(new (std::nothrow) uint8_t[size > 0 ? static_cast<size_t>(size) : 1]());
  if (!block->bytes) return nullptr;
  block->slot = block->bytes.get();
  MemHandle handle = &block->slot;
  try {
    blocks_.push_back(std::move(block));
  } catch (...) {
    return nullptr;
  }
  return handle;
}

void* EffectHost::OnLockHandle(MemHandle handle) const {
  for (const auto& block : blocks_) {
    if (&block->slot == handle) return block->slot;
  }
  return nullptr;
}

void EffectHost::OnDisposeHandle(MemHandle handle) {
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (&(*it)->slot == handle) {
      blocks_.erase(it);
      return;
    }
  }
}

}  // namespace brivane_adapter
