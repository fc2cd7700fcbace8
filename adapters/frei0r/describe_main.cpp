// brivane_frei0r_describe --library LIB --mlt FILE --kdenlive FILE --version V
// Writes MLT's metadata file and Kdenlive's effect description of the frei0r
// filter, from the sliders the plug-in library declares.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "brivane_adapters/whole_file.h"
#include "effect_description.h"
#include "plugin_catalog.h"

int main(int argc, char** argv) {
  std::string library, mlt, kdenlive, version;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    std::string* target = flag == "--library"    ? &library
                          : flag == "--mlt"      ? &mlt
                          : flag == "--kdenlive" ? &kdenlive
                          : flag == "--version"  ? &version
                                                 : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "brivane_frei0r_describe: unknown flag %s\n", argv[i]);
      return 2;
    }
    *target = argv[i + 1];
  }
  if (argc % 2 != 1 || library.empty() || mlt.empty() || kdenlive.empty() || version.empty()) {
    std::fprintf(stderr, "usage: brivane_frei0r_describe --library LIB --mlt FILE --kdenlive FILE --version V\n");
    return 2;
  }
  const auto catalog = brivane_frei0r::LoadCatalog(library);
  if (!catalog->loaded()) {
    std::fprintf(stderr, "brivane_frei0r_describe: %s\n", catalog->failure.c_str());
    return 1;
  }
  if (!brivane_adapters::WriteWholeFile(mlt, brivane_frei0r::MltMetadata(catalog->params, version))) {
    std::fprintf(stderr, "brivane_frei0r_describe: cannot write %s: %s\n", mlt.c_str(), std::strerror(errno));
    return 1;
  }
  if (!brivane_adapters::WriteWholeFile(kdenlive, brivane_frei0r::KdenliveEffect(catalog->params))) {
    std::fprintf(stderr, "brivane_frei0r_describe: cannot write %s: %s\n", kdenlive.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
