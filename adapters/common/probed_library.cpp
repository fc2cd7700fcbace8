#include "brivane_adapters/probed_library.h"

#include <cstring>
#include <exception>

#include "brivane_host/plugin_refusal.h"
#include "brivane_host/host.h"
#include "params/slider_record.h"
#include "params/slider_table.h"

namespace brivane_adapters {

namespace {

// What a host reads of a slider's declaration; the initial value and the
// texts are the plug-in's to fill.
bool SameDeclaration(const ParamRecord& declared, const ParamRecord& expected) {
  const ParamSlider& a = declared.u.slider;
  const ParamSlider& b = expected.u.slider;
  return declared.paramId == expected.paramId && declared.paramType == expected.paramType &&
         strncmp(declared.paramName, expected.paramName, sizeof declared.paramName) == 0 &&
         a.validMin == b.validMin && a.validMax == b.validMax && a.sliderMin == b.sliderMin &&
         a.sliderMax == b.sliderMax && a.defaultValue == b.defaultValue && a.precision == b.precision &&
         a.displayFlags == b.displayFlags;
}

}  // namespace

ProbedLibrary ProbeLibrary(const std::string& path) {
  ProbedLibrary probed;
  const std::string who = "plug-in '" + path + "'";
  try {
    auto library = std::make_unique<brivane_host::PluginLibrary>(path);
    brivane_host::Host probe(*library);
    if (const int32_t code = probe.GlobalSetup(); code != 0) {
      probed.failure = brivane_host::PluginRefusal(who, "global setup", code, probe.output());
    } else if (const int32_t code = probe.ParamSetup(); code != 0) {
      probed.failure = brivane_host::PluginRefusal(who, "parameter setup", code, probe.output());
    } else {
      probed.declared = probe.declaredParams();
      probed.library = std::move(library);
    }
  } catch (const std::exception& error) {
    probed.failure = error.what();
  }
  return probed;
}

std::string SetUpInstance(brivane_host::Host& host) {
  const char* step = "global setup";
  int32_t code = host.GlobalSetup();
  if (code == 0) {
    step = "parameter setup";
    code = host.ParamSetup();
  }
  if (code == 0) {
    step = "sequence setup";
    code = host.SequenceSetup();
  }
  return code == 0 ? std::string() : brivane_host::PluginRefusal("the plug-in", step, code, host.output());
}

std::string SliderTableMismatch(const std::vector<ParamRecord>& declared, const std::string& builtFor) {
  if (declared.size() != static_cast<size_t>(brivane::kSliderCount)) {
    return "declares " + std::to_string(declared.size()) + " sliders, not the " +
           std::to_string(brivane::kSliderCount) + " " + builtFor + " was built for";
  }
  for (const brivane::SliderRow& row : brivane::kSliders) {
    ParamRecord expected;
    brivane::FillSliderRecord(row, expected);
    if (!SameDeclaration(declared[static_cast<size_t>(row.index) - 1], expected)) {
      return "declares slider " + std::to_string(row.index) + " otherwise than " + builtFor + " was built for ('" +
             row.name + "')";
    }
  }
  return {};
}

}  // namespace brivane_adapters
