// The filter described for editors, from the same parameter list the filter
// gives its hosts: MLT's metadata file (what `melt -query` and editors on MLT
// read) and Kdenlive's effect description, which shows each slider in the
// effect's own units (Kdenlive's factor: the value sent = the shown value /
// factor).
#pragma once

#include <string>
#include <vector>

#include "filter_params.h"

namespace brivane_frei0r {

std::string MltMetadata(const std::vector<FilterParam>& params, const std::string& version);
std::string KdenliveEffect(const std::vector<FilterParam>& params);

}  // namespace brivane_frei0r
