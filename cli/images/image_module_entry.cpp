// The image module's one export: the table of the image-file functions of
// image_read_oiio.cpp and image_io_oiio.cpp, built into the module beside them.
#include "images/image_module.h"
#include "images/oiio_support.h"

namespace brivane_cli {
namespace {

Image ReadWithLimit(const std::string& path, const FrameLimit* limit) {
  return limit != nullptr ? ReadImage(path, *limit) : ReadImage(path);
}

void EncodeInto(const std::string& path, const Image& image, std::vector<uint8_t>& bytes) {
  EncodeImage(path, image, bytes);
}

constexpr ImageModuleTable kTable = {
    kImageModuleVersion, &ReadImageHeader, &ReadWithLimit, &ImageOutputSupport, &EncodeInto, &WrittenImageHeader,
};

}  // namespace
}  // namespace brivane_cli

extern "C" __attribute__((visibility("default"))) const brivane_cli::ImageModuleTable* brivane_image_module() {
  // Settled before the table is handed out, so before any file is coded.
  static const bool settled = (brivane_cli::KeepTiffStripsOnTheCallingThread(), true);
  static_cast<void>(settled);
  return &brivane_cli::kTable;
}
