#include "params/declare_params.h"

#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane {

namespace {

// Asks the host to append the parameter at the end of its list.
constexpr int32_t kAppendIndex = -1;

}  // namespace

int32_t DeclareParams(HostInput& input, HostOutput& output) {
  // One record serves every call: the host has taken what it needs from it
  // by the time AddParam returns.
  ParamRecord record;
  for (const SliderRow& slider : kSliders) {
    FillSliderRecord(slider, record);
    const int32_t code = input.interact.AddParam(input.effectRef, kAppendIndex, &record);
    if (code != kHostCodeOk) return code;
  }
  output.paramCount = kParamCount;
  return kHostCodeOk;
}

}  // namespace brivane
