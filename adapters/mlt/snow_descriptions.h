// The native filter described for the programs on MLT, from the same
// property list the filter reads: MLT's metadata (what `melt -query` and the
// editors read), Kdenlive's effect description and Shotcut's pair of QML
// files (the filter's entry in its list and its panel). Every value is in the
// slider's own units, and every slider and the shutter can be keyframed.
#pragma once

#include <string>
#include <vector>

#include "snow_params.h"

namespace brivane_mlt {

std::string MltMetadata(const std::vector<SnowParam>& params, const std::string& version);
std::string KdenliveEffect(const std::vector<SnowParam>& params);
std::string ShotcutMeta(const std::vector<SnowParam>& params);
std::string ShotcutUi(const std::vector<SnowParam>& params);

// The file names the programs look for.
inline constexpr const char kMetadataFileName[] = "filter_brivane.yml";
inline constexpr const char kKdenliveFileName[] = "brivane.xml";
inline constexpr const char kShotcutMetaFileName[] = "meta_brivane.qml";
inline constexpr const char kShotcutUiFileName[] = "ui_brivane.qml";

}  // namespace brivane_mlt
