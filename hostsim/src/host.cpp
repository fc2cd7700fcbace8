// The Host's commands, parameter records and slider tracks.
#include "hostsim/host.h"

#include <cstring>
#include <iostream>

#include "host_dispatch.h"
#include "host_handle.h"

namespace hostsim {

Host::Host(PluginLibrary& library) : library_(library) {
  utilities_ = detail::MakeUtilities();
  input_.interact = detail::MakeInteract();
  input_.utils = &utilities_;
  input_.effectRef = this;
  input_.quality = 1;
  input_.currentTime = 0;
  input_.timeStep = 1;
  input_.localTimeStep = 1;
  input_.timeScale = 24;
  input_.downsampleX = {1, 1};
  input_.downsampleY = {1, 1};
  input_.pixelAspect = {1, 1};
  // The render command wants a non-null broker; the plug-in asks it nothing.
  input_.serviceBroker = &serviceBrokerStandIn_;
  detail::RegisterHost(this);
}

Host::~Host() {
  detail::UnregisterHost(this);
  if (!reportOnDestruction_) {
    return;
  }
  std::vector<std::string> lines = problems_;
  for (const std::string& leak : LeakReport()) {
    lines.push_back("leaked " + leak);
  }
  for (const Checkout& checkout : checkouts_) {
    if (!checkout.refused) {
      lines.push_back("parameter " + std::to_string(checkout.index) + " checked out at time " +
                      std::to_string(checkout.time) + " was never checked in");
    }
  }
  if (!lines.empty()) {
    std::cerr << "hostsim: " << lines.size() << " problem(s) when the host closed:\n";
    for (const std::string& line : lines) {
      std::cerr << "  " << line << "\n";
    }
  }
}

int32_t Host::Send(HostCommand command, ParamRecord** params, PixelWorld* out) {
  detail::ScopedActiveHost active(this);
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

int32_t Host::Render(const FrameTiming& timing, PixelBuffer& layer, PixelBuffer& out) {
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

  currentLayer_ = layer.world();
  for (int32_t index = 0; index < static_cast<int32_t>(renderRecords_.size()); ++index) {
    FillParamRecord(index, timing.currentTime, &renderRecords_[static_cast<size_t>(index)]);
    renderParams_[static_cast<size_t>(index)] = &renderRecords_[static_cast<size_t>(index)];
  }
  ClearAnswer();
  return Send(kCommandRender, renderParams_.data(), &out.world());
}

void Host::SetSlider(int index, SliderTrack track) {
  if (index < 1 || index > brivane::kSliderCount) {
    throw HostError("slider index " + std::to_string(index) + " is not in 1.." +
                    std::to_string(brivane::kSliderCount));
  }
  tracks_.insert_or_assign(index, std::move(track));
}

int32_t Host::SliderRawAt(int index, int32_t time) const {
  if (auto track = tracks_.find(index); track != tracks_.end()) {
    return track->second.RawAt(time);
  }
  if (index >= 1 && static_cast<size_t>(index) <= declared_.size()) {
    return declared_[static_cast<size_t>(index) - 1].u.slider.defaultValue;
  }
  throw HostError("slider " + std::to_string(index) +
                  " has no value: it was neither declared nor given a track");
}

// Index 0 carries the current layer's world; a slider carries its declared
// record (or a bare fixed-point slider record) with the value at `time`.
void Host::FillParamRecord(int32_t index, int32_t time, ParamRecord* record) const {
  std::memset(record, 0, sizeof *record);
  if (index == 0) {
    record->u.layer = currentLayer_;
    return;
  }
  if (static_cast<size_t>(index) <= declared_.size()) {
    *record = declared_[static_cast<size_t>(index) - 1];
  } else {
    record->paramId = index;
    record->paramType = kParamTypeFixedSlider;
  }
  record->u.slider.value = SliderRawAt(index, time);
}

bool Host::CheckEffectRef(void* effectRef, Callback callback) {
  if (effectRef == this) {
    return true;
  }
  AddProblem(std::string(CallbackName(callback)) + " called with a foreign effectRef");
  return false;
}

int32_t Host::OnAddParam(void* effectRef, int32_t index, const ParamRecord* record) {
  CallEntry& entry = Log(Callback::AddParam, {index, record != nullptr ? record->paramId : 0});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::AddParam, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::AddParam) || record == nullptr) {
    if (record == nullptr) {
      AddProblem("AddParam called with a null record");
    }
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  if (index != -1) {
    AddProblem("AddParam with index " + std::to_string(index) + " instead of -1 (append)");
  }
  try {
    declared_.push_back(*record);
  } catch (...) {
    return static_cast<int32_t>(entry.result = kHostCodeOutOfMemory);
  }
  return 0;
}

int32_t Host::OnCheckoutParam(void* effectRef, int32_t index, int32_t time, int32_t timeStep,
                              uint32_t timeScale, ParamRecord* record) {
  CallEntry& entry = Log(Callback::CheckoutParam, {index, time, timeStep, timeScale});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::CheckoutParam, &code)) {
    if (record != nullptr) {
      checkouts_.push_back({record, index, time, true});
    }
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::CheckoutParam)) {
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  if (record == nullptr) {
    AddProblem("CheckoutParam called with a null record");
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  const bool known = index == 0 || tracks_.count(index) != 0 ||
                     (index >= 1 && static_cast<size_t>(index) <= declared_.size());
  if (!known) {
    AddProblem("CheckoutParam of unknown parameter " + std::to_string(index));
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  FillParamRecord(index, time, record);
  checkouts_.push_back({record, index, time, false});
  return 0;
}

int32_t Host::OnCheckinParam(void* effectRef, ParamRecord* record) {
  // The latest checkout of this record is the one handed back.
  auto checkout = checkouts_.end();
  for (auto it = checkouts_.begin(); it != checkouts_.end(); ++it) {
    if (it->record == record) {
      checkout = it;
    }
  }
  CallEntry& entry =
      Log(Callback::CheckinParam, {checkout != checkouts_.end() ? checkout->index : -1});
  int32_t code = 0;
  if (CountAndCheckFailure(Callback::CheckinParam, &code)) {
    return static_cast<int32_t>(entry.result = code);
  }
  if (!CheckEffectRef(effectRef, Callback::CheckinParam)) {
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  if (checkout == checkouts_.end()) {
    AddProblem("CheckinParam of a record that was never checked out");
    return static_cast<int32_t>(entry.result = kHostBadCallCode);
  }
  checkouts_.erase(checkout);
  return 0;
}

int Host::OutstandingCheckouts() const {
  int count = 0;
  for (const Checkout& checkout : checkouts_) {
    count += checkout.refused ? 0 : 1;
  }
  return count;
}

}  // namespace hostsim
