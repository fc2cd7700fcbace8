// brivane_mlt_describe --library LIB --out-metadata FILE --out-kdenlive FILE
//                      --out-shotcut-folder DIR --version V
// Writes MLT's metadata of the native filter, Kdenlive's effect description
// and Shotcut's two QML files, from the sliders the plug-in library declares.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "brivane_adapters/whole_file.h"
#include "snow_catalog.h"
#include "snow_descriptions.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  if (brivane_adapters::WriteWholeFile(path, text)) return true;
  std::fprintf(stderr, "brivane_mlt_describe: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, metadata, kdenlive, shotcut, version;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    std::string* target = flag == "--library"              ? &library
                          : flag == "--out-metadata"       ? &metadata
                          : flag == "--out-kdenlive"       ? &kdenlive
                          : flag == "--out-shotcut-folder" ? &shotcut
                          : flag == "--version"            ? &version
                                                           : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "brivane_mlt_describe: unknown flag %s\n", argv[i]);
      return 2;
    }
    *target = argv[i + 1];
  }
  if (argc % 2 != 1 || library.empty() || metadata.empty() || kdenlive.empty() || shotcut.empty() ||
      version.empty()) {
    std::fprintf(stderr,
                 "usage: brivane_mlt_describe --library LIB --out-metadata FILE --out-kdenlive FILE "
                 "--out-shotcut-folder DIR --version V\n");
    return 2;
  }
  const auto catalog = brivane_mlt::LoadSnowCatalog(library);
  if (!catalog->loaded()) {
    std::fprintf(stderr, "brivane_mlt_describe: %s\n", catalog->failure.c_str());
    return 1;
  }
  const bool written =
      Write(metadata, brivane_mlt::MltMetadata(catalog->params, version)) &&
      Write(kdenlive, brivane_mlt::KdenliveEffect(catalog->params)) &&
      Write(shotcut + "/" + brivane_mlt::kShotcutMetaFileName, brivane_mlt::ShotcutMeta(catalog->params)) &&
      Write(shotcut + "/" + brivane_mlt::kShotcutUiFileName, brivane_mlt::ShotcutUi(catalog->params));
  return written ? 0 : 1;
}
