// brivane_mlt_describe --library LIB --out-metadata FILE --out-kdenlive FILE
//                      --out-shotcut-folder DIR --version V
// Writes MLT's metadata of the native filter, Kdenlive's effect description
// and Shotcut's two QML files, from the sliders the plug-in library declares.
#include <cstdio>
#include <string>

#include "brivane_adapters/describer_command.h"
#include "snow_catalog.h"
#include "snow_descriptions.h"

int main(int argc, char** argv) {
  constexpr const char kProgram[] = "brivane_mlt_describe";
  const auto flags = brivane_adapters::DescriberFlags(
      argc, argv, kProgram, {"--library", "--out-metadata", "--out-kdenlive", "--out-shotcut-folder", "--version"},
      "brivane_mlt_describe --library LIB --out-metadata FILE --out-kdenlive FILE --out-shotcut-folder DIR "
      "--version V");
  if (!flags) return 2;
  const auto catalog = brivane_mlt::LoadSnowCatalog(flags->at("--library"));
  if (!catalog->loaded()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, catalog->failure.c_str());
    return 1;
  }
  const std::string& shotcut = flags->at("--out-shotcut-folder");
  const auto write = [&](const std::string& path, const std::string& text) {
    return brivane_adapters::WriteDescription(kProgram, path, text);
  };
  const bool written =
      write(flags->at("--out-metadata"), brivane_mlt::MltMetadata(catalog->params, flags->at("--version"))) &&
      write(flags->at("--out-kdenlive"), brivane_mlt::KdenliveEffect(catalog->params)) &&
      write(shotcut + "/" + brivane_mlt::kShotcutMetaFileName, brivane_mlt::ShotcutMeta(catalog->params)) &&
      write(shotcut + "/" + brivane_mlt::kShotcutUiFileName, brivane_mlt::ShotcutUi(catalog->params));
  return written ? 0 : 1;
}
