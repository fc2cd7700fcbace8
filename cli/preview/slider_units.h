// What a slider's number means, for the page beside its range. The one
// place the preview knows it, so that it can follow the plug-in's own table
// of sliders.
#pragma once

#include <string>

#include "host/host_abi.h"

namespace brivane_cli {

// The unit text the record declares, when it declares one; else what the
// effect's slider of that name counts; empty for a slider not known here.
std::string SliderUnit(const ParamRecord& record);

}  // namespace brivane_cli
