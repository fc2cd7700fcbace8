// Which file names are videos, by extension. Shared by every build, so that a
// build without video still recognises one and says so instead of trying to
// read it as an image.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

#include "utf8_path.h"
#include "video_io.h"

namespace brivane_cli {

std::string VideoExtensionOf(const std::string& path) {
  std::string extension = Utf8Name(Utf8Path(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool IsVideoInputName(const std::string& path) {
  static const char* const kExtensions[] = {".mp4", ".m4v", ".mov", ".webm", ".mkv", ".avi", ".gif",
                                            ".mpg", ".mpeg", ".ts", ".mts", ".m2ts", ".wmv", ".flv",
                                            ".ogv", ".mxf", ".3gp"};
  const std::string extension = VideoExtensionOf(path);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* known) { return extension == known; });
}

bool IsVideoOutputName(const std::string& path) {
  const std::string extension = VideoExtensionOf(path);
  return extension == ".mp4" || extension == ".webm" || extension == ".mov" || extension == ".gif";
}

bool VideoOutputKeepsAlpha(const std::string& path) {
  const std::string extension = VideoExtensionOf(path);
  return extension == ".webm" || extension == ".mov";
}

}  // namespace brivane_cli
