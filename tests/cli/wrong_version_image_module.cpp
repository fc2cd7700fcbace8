// An image module of another interface version, for the command's refusal
// to call through a table it does not know.
#include "images/image_module.h"

extern "C" __attribute__((visibility("default"))) const brivane_cli::ImageModuleTable* brivane_image_module() {
  static const brivane_cli::ImageModuleTable table = {brivane_cli::kImageModuleVersion + 1, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr};
  return &table;
}
