#include "params/sample_param.h"

#include "params/slider_value.h"

namespace brivane {

double SampleParam(const HostInput& input, int32_t index, int32_t time, int32_t timeStep,
                   uint32_t timeScale) {
  ParamRecord record{};
  // The codes are deliberately not examined: the record is lent and returned
  // either way, and a refusal leaves the zeroed value.
  input.interact.CheckoutParam(input.effectRef, index, time, timeStep, timeScale, &record);
  const double value = SliderValue(record);
  input.interact.CheckinParam(input.effectRef, &record);
  return value;
}

}  // namespace brivane
