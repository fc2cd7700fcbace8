// A stand-in effect for the command's failure path: it declares the sliders
// of the real one (its slider table), and answers every render with code 512 and a
// message for the host to show. Built with CLI_FAIL_AT_TIMES (a list of
// times), it fails only the renders at those times and leaves the others'
// output as the host gave it.
#include <cstring>
#include <initializer_list>

#include "abi/host_abi.h"
#include "params/slider_record.h"
#include "params/slider_table.h"

namespace {

int32_t DeclareSliders(HostInput& input) {
  for (const brivane::SliderRow& row : brivane::kSliders) {
    ParamRecord record;
    brivane::FillSliderRecord(row, record);
    if (const int32_t code = input.interact.AddParam(input.effectRef, -1, &record)) return code;
  }
  return 0;
}

#ifdef CLI_FAIL_AT_TIMES
bool FailsAt(int32_t time) {
  for (int32_t failing : {CLI_FAIL_AT_TIMES})
    if (time == failing) return true;
  return false;
}
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MainEntry(HostCommand command, HostInput* input,
                                                                    HostOutput* output, ParamRecord**,
                                                                    PixelWorld*, void*) {
  switch (command) {
    case kCommandParamSetup:
      output->paramCount = brivane::kParamCount;
      return DeclareSliders(*input);
    case kCommandRender:
#ifdef CLI_FAIL_AT_TIMES
      if (!FailsAt(input->currentTime)) return kHostCodeOk;
#endif
      std::strcpy(output->message, "Cache gone.\rTry again.");
      output->outFlags |= kOutFlagShowMessage;
      return kHostCodeCacheMissing;
    default:
      return kHostCodeOk;
  }
}

extern "C" __attribute__((visibility("default"))) int32_t PluginDataEntryFunction2(void* hostRef,
                                                                                   RegistrationCallback callback,
                                                                                   const void*) {
  return callback(hostRef, "Failing", "Failing", "Test", "MainEntry", 0x65464B54, 13, 28, 8, "");
}
