// The Host's commands, parameter records and slider values.
#include "brivane_host/host.h"

#include <cstring>
#include <string>
#include <utility>

#include "host_callbacks.h"
#include "host_handle.h"

namespace brivane_host {

Host::Host(const PluginLibrary& library) : library_(library) {
  utilities_ = detail::Utilities(false);
  input_.interact = detail::Interact();
  input_.utils = &utilities_;
  input_.effectRef = this;
  input_.quality = 1;
  input_.currentTime = 0;
  input_.timeStep = 1;
  input_.localTimeStep = 1;
  input_.timeScale = kDefaultTimeScale;
  input_.downsampleX = {1, 1};
  input_.downsampleY = {1, 1};
  input_.pixelAspect = {1, 1};
  // The render command wants a non-null broker; the effect asks it nothing.
  input_.serviceBroker = &serviceBrokerStandIn_;
  // AddParam must not take from the heap inside the effect's call.
  declared_.reserve(kSliderCapacity);
}

Host::~Host() = default;  // handles_ frees any block left behind

void Host::SetObserver(HostObserver* observer) {
  observer_ = observer;
  utilities_ = detail::Utilities(observer != nullptr);
}

int32_t Host::Send(HostCommand command, ParamRecord** params, PixelWorld* out) {
  CallbackScope sending(*this);
  return library_.mainEntry()(command, &input_, &output_, params, out, nullptr);
}

void Host::ClearAnswer() {
  output_.outFlags = 0;
  std::memset(output_.message, 0, sizeof output_.message);
}

int32_t Host::About() {
  ClearAnswer();
  return Send(kCommandAbout);
}

int32_t Host::GlobalSetup() {
  ClearAnswer();
  return Send(kCommandGlobalSetup);
}

int32_t Host::ParamSetup() {
  ClearAnswer();
  declared_.clear();
  return Send(kCommandParamSetup);
}

int32_t Host::SequenceSetup() {
  ClearAnswer();
  return Send(kCommandSequenceSetup);
}

int32_t Host::SequenceResetup() {
  ClearAnswer();
  input_.sequenceData = output_.sequenceData;
  return Send(kCommandSequenceResetup);
}

int32_t Host::SequenceSetdown() {
  ClearAnswer();
  input_.sequenceData = output_.sequenceData;
  return Send(kCommandSequenceSetdown);
}

int32_t Host::Render(const FrameTiming& timing, const PixelWorld& layer, PixelWorld& out) {
  input_.currentTime = timing.currentTime;
  input_.timeStep = timing.timeStep;
  input_.localTimeStep = timing.localTimeStep;
  input_.timeScale = timing.timeScale;
  input_.shutterAngle = timing.shutterAngle;
  input_.quality = timing.quality;
  input_.downsampleX = timing.downsampleX;
  input_.downsampleY = timing.downsampleY;
  input_.pixelAspect = timing.pixelAspect;
  input_.sequenceData = output_.sequenceData;

  currentLayer_ = layer;
  const auto sent = declared_.size() + 1;
  for (size_t index = 0; index < renderParams_.size(); ++index) {
    if (index < sent) {
      FillRecord(static_cast<int32_t>(index), timing.currentTime, timing.timeScale, renderRecords_[index]);
      renderParams_[index] = &renderRecords_[index];
    } else {
      renderParams_[index] = nullptr;
    }
  }
  ClearAnswer();
  return Send(kCommandRender, renderParams_.data(), &out);
}

void Host::SetSlider(int index, SliderSource source) {
  if (index < 1 || index > kSliderCapacity) {
    throw HostError("slider index " + std::to_string(index) + " is not in 1.." + std::to_string(kSliderCapacity));
  }
  sources_[static_cast<size_t>(index - 1)] = std::move(source);
}

void Host::SetSliderRaw(int index, int32_t raw) {
  if (index < 1 || index > kSliderCapacity) {
    throw HostError("slider index " + std::to_string(index) + " is not in 1.." + std::to_string(kSliderCapacity));
  }
  sources_[static_cast<size_t>(index - 1)].SetConstant(raw);
}

int32_t Host::SliderRawAt(int index, int32_t time) const {
  const bool known = index >= 1 && index <= kSliderCapacity &&
                     (!sources_[static_cast<size_t>(index - 1)].empty() ||
                      static_cast<size_t>(index) <= declared_.size());
  if (!known) {
    throw HostError("slider " + std::to_string(index) + " has no value: it was neither declared nor given a source");
  }
  return RawAt(index, time, input_.timeScale);
}

// A slider index the caller has checked: its source, else its declared default.
int32_t Host::RawAt(int index, int32_t time, uint32_t timeScale) const {
  const SliderSource& source = sources_[static_cast<size_t>(index - 1)];
  if (!source.empty()) return source.RawAt(time, timeScale);
  return declared_[static_cast<size_t>(index - 1)].u.slider.defaultValue;
}

// Index 0 carries the current layer's world; a slider its declared record
// with its value at `time`. Only declared indexes come here.
void Host::FillRecord(int32_t index, int32_t time, uint32_t timeScale, ParamRecord& record) const {
  if (index == 0) {
    std::memset(&record, 0, sizeof record);
    record.u.layer = currentLayer_;
    return;
  }
  const int32_t raw = RawAt(index, time, timeScale);
  record = declared_[static_cast<size_t>(index - 1)];
  record.u.slider.value = raw;
}

int32_t Host::OnAddParam(void* effectRef, int32_t index, const ParamRecord* record) {
  CallbackCall call{Callback::AddParam, {index, record != nullptr ? record->paramId : 0}, 2, record};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  if (record == nullptr) return Refuse(call, Misuse::kNullRecord);
  if (declared_.size() >= static_cast<size_t>(kSliderCapacity)) return Refuse(call, Misuse::kTooManySliders);
  // A host only appends: the index is told, not obeyed.
  if (index != -1) Report(call, Misuse::kNotAppending, index);
  declared_.push_back(*record);
  return static_cast<int32_t>(Answer(call, kHostCodeOk));
}

int32_t Host::OnCheckoutParam(void* effectRef, int32_t index, int32_t time, int32_t timeStep, uint32_t timeScale,
                              ParamRecord* record) {
  CallbackCall call{Callback::CheckoutParam, {index, time, timeStep, timeScale}, 4, record};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  if (record == nullptr) return Refuse(call, Misuse::kNullRecord);
  if (index < 0 || static_cast<size_t>(index) > declared_.size()) return Refuse(call, Misuse::kUnknownParam, index);
  try {
    FillRecord(index, time, timeScale, *record);
  } catch (...) {
    // An adapter's sampler failed: the record is left as it was.
    return static_cast<int32_t>(Answer(call, kBadCallCode));
  }
  return static_cast<int32_t>(Answer(call, kHostCodeOk));
}

int32_t Host::OnCheckinParam(void* effectRef, ParamRecord* record) {
  CallbackCall call{Callback::CheckinParam, {}, 0, record};
  int32_t code = 0;
  if (Intercepted(call, &code)) return code;
  if (effectRef != this) return Refuse(call, Misuse::kForeignEffectRef);
  if (record == nullptr) return Refuse(call, Misuse::kNullRecord);
  // The host lends values, not records: there is nothing to take back.
  return static_cast<int32_t>(Answer(call, kHostCodeOk));
}

bool Host::Intercepted(const CallbackCall& call, int32_t* code) const {
  return observer_ != nullptr && observer_->Intercept(call, code);
}

int64_t Host::Answer(const CallbackCall& call, int64_t result, const char* text) const {
  if (observer_ != nullptr) observer_->Answered(call, result, text);
  return result;
}

void Host::Report(const CallbackCall& call, Misuse::Kind kind, int64_t detail) const {
  if (observer_ != nullptr) observer_->Misused(call, Misuse{kind, detail});
}

int32_t Host::Refuse(const CallbackCall& call, Misuse::Kind kind, int64_t detail) const {
  Report(call, kind, detail);
  return static_cast<int32_t>(Answer(call, kBadCallCode));
}

CallbackScope::CallbackScope(Host& host) : previous_(detail::SwapSendingHost(&host)) {}

CallbackScope::~CallbackScope() { detail::SwapSendingHost(previous_); }

}  // namespace brivane_host
