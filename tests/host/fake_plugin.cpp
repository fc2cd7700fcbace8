// A tiny plug-in that the host's and the stand-in host's own tests load in
// place of the real one: it answers each command by exercising one host
// callback and reporting what it was handed, so the host's side can be
// checked on its own.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "abi/host_abi.h"

namespace {

// Two properties; the second has 2 data bytes and 2 bytes of padding.
[[gnu::used, gnu::section(".pipl")]] const uint8_t kPropertyList[] = {
    1, 0, 0, 0, 0, 0, 2, 0, 0, 0,                        // header: 1, 0, count 2
    'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0,  // vendor, key "kind", id
    4, 0, 0, 0, 'T', 'K', 'F', 'e',                      // length 4, "eFKT"
    'M', 'I', 'B', '8', 'F', 'N', 'I', 'e', 0, 0, 0, 0,  // key "eINF"
    2, 0, 0, 0, 7, 0, 0, 0};                             // length 2, data, padding

// Commands of the fake beyond the host's own.
enum : uint32_t { kDisposeTwice = 100, kCheckoutAndKeep = 101, kDeclareMany = 102 };

int32_t DeclareSlider(HostInput* in, int32_t i) {
  ParamRecord record;
  std::memset(&record, 0, sizeof record);
  record.paramId = i;
  record.paramType = kParamTypeFixedSlider;
  record.u.slider.defaultValue = i * 65536;
  record.u.slider.value = i * 65536;
  in->utils->HostSprintf(record.paramName, "P%d", i);
  return in->interact.AddParam(in->effectRef, -1, &record);
}

int32_t Declare(HostInput* in, HostOutput* out) {
  for (int32_t i = 1; i <= 7; ++i) {
    const int32_t code = DeclareSlider(in, i);
    if (code != 0) return code;
  }
  out->paramCount = 8;
  return 0;
}

// Declares sliders until the host refuses one, and says how many it took.
int32_t DeclareMany(HostInput* in, HostOutput* out) {
  int32_t declared = 0;
  int32_t code = 0;
  while (declared < 40 && (code = DeclareSlider(in, declared + 1)) == 0) ++declared;
  std::snprintf(out->message, sizeof out->message, "declared=%d code=%d", declared, code);
  return 0;
}

// Reports the render's inputs as text in the message: the records handed
// over (up to the first null entry) and the values of the first seven.
int32_t Render(HostInput* in, HostOutput* out, ParamRecord** params, PixelWorld* world) {
  int records = 0;
  while (records < 40 && params[records] != nullptr) ++records;
  char values[96] = "";
  for (int i = 1; i < records && i <= 7; ++i) {
    const size_t used = std::strlen(values);
    std::snprintf(values + used, sizeof values - used, "%s%d", i == 1 ? "" : ",",
                  static_cast<int>(params[i]->u.slider.value));
  }
  const PixelWorld& layer = params[0]->u.layer;
  const int32_t copied = in->utils->CopyPixels(in->effectRef, &layer, world, nullptr, nullptr);
  ParamRecord earlier;
  std::memset(&earlier, 0, sizeof earlier);
  in->interact.CheckoutParam(in->effectRef, 2, in->currentTime - in->localTimeStep,
                             in->localTimeStep, in->timeScale, &earlier);
  in->interact.CheckinParam(in->effectRef, &earlier);
  const bool sameSequence = in->sequenceData != nullptr && in->sequenceData == out->sequenceData;
  in->utils->HostSprintf(
      out->message, "t=%d step=%d local=%d scale=%d shutter=%d q=%d layer=%dx%d/%d seq=%d "
      "copy=%d earlier=%d records=%d values=%s",
      in->currentTime, in->timeStep, in->localTimeStep, static_cast<int>(in->timeScale),
      in->shutterAngle, in->quality, layer.width, layer.height, static_cast<int>(layer.rowBytes),
      sameSequence ? 1 : 0, copied, earlier.u.slider.value, records, values);
  return copied;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MainEntry(
    HostCommand command, HostInput* in, HostOutput* out, ParamRecord** params, PixelWorld* world,
    void*) {
  switch (command) {
    case kCommandAbout:
      in->utils->HostSprintf(out->message, "%s %d", "fake", 42);
      return 0;
    case kCommandParamSetup:
      return Declare(in, out);
    case kCommandSequenceSetup:
      out->sequenceData = in->utils->NewHandle(24);
      return out->sequenceData != nullptr ? 0 : kHostCodeOutOfMemory;
    case kCommandSequenceSetdown:
      if (in->sequenceData != nullptr) in->utils->DisposeHandle(in->sequenceData);
      out->sequenceData = nullptr;
      return 0;
    case kCommandRender:
      return Render(in, out, params, world);
    case kDisposeTwice:
      in->utils->DisposeHandle(in->sequenceData);
      in->utils->DisposeHandle(in->sequenceData);
      return 0;
    case kDeclareMany:
      return DeclareMany(in, out);
    case kCheckoutAndKeep: {
      static ParamRecord kept;  // outlives the call on purpose: never checked in
      return in->interact.CheckoutParam(in->effectRef, 1, 0, 1, 24, &kept);
    }
    default:
      return 0;
  }
}

extern "C" __attribute__((visibility("default"))) int32_t PluginDataEntryFunction2(
    void* hostRef, RegistrationCallback callback, const void*) {
  return callback(hostRef, "Fake", "FakeMatch", "cat", "MainEntry", 0x65464B54, 13, 28, 8,
                  "https://example.invalid/fake");
}
