// brivane_frei0r_describe --library LIB --mlt FILE --kdenlive FILE --version V
// Writes MLT's metadata file and Kdenlive's effect description of the frei0r
// filter, from the sliders the plug-in library declares.
#include <cstdio>
#include <string>

#include "brivane_adapters/describer_command.h"
#include "effect_description.h"
#include "plugin_catalog.h"

int main(int argc, char** argv) {
  constexpr const char kProgram[] = "brivane_frei0r_describe";
  const auto flags = brivane_adapters::DescriberFlags(
      argc, argv, kProgram, {"--library", "--mlt", "--kdenlive", "--version"},
      "brivane_frei0r_describe --library LIB --mlt FILE --kdenlive FILE --version V");
  if (!flags) return 2;
  const auto catalog = brivane_frei0r::LoadCatalog(flags->at("--library"));
  if (!catalog->loaded()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, catalog->failure.c_str());
    return 1;
  }
  const bool written =
      brivane_adapters::WriteDescription(kProgram, flags->at("--mlt"),
                                         brivane_frei0r::MltMetadata(catalog->params, flags->at("--version"))) &&
      brivane_adapters::WriteDescription(kProgram, flags->at("--kdenlive"),
                                         brivane_frei0r::KdenliveEffect(catalog->params));
  return written ? 0 : 1;
}
