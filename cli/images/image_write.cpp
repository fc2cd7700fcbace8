#include "images/image_io.h"
#include "files/pending_file.h"

namespace brivane_cli {

void WriteImage(const std::string& path, const Image& image) {
  const std::vector<uint8_t> bytes = EncodeImage(path, image);
  PendingFile file(path);
  file.WriteAndCommit(bytes.data(), bytes.size());
}

}  // namespace brivane_cli
