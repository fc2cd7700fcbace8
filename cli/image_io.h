// Reading and writing image files. The one place that knows which library
// decodes and encodes them; every failure is a CliError naming the file.
#pragma once

#include <string>

#include "frame_limit.h"
#include "image.h"

namespace brivane_cli {

// The whole image: its first subimage, channels normalised to grey, grey and
// alpha, RGB or RGBA. 8- and 16-bit files keep their samples; every other
// sample type arrives as float.
Image ReadImage(const std::string& path);
// The same, refusing (a CliError naming the size and the limit) an image over
// `limit` before any of its samples is allocated.
Image ReadImage(const std::string& path, const FrameLimit& limit);

// Size, channels and sample type, without decoding the pixels.
ImageHeader ReadImageHeader(const std::string& path);

// Whether the file name's extension names a format that can be written, and
// whether that format stores an alpha channel.
struct ImageFormatSupport {
  bool writable = false;
  bool alpha = false;
};
ImageFormatSupport ImageOutputSupport(const std::string& path);

// Writes `image` (8- or 16-bit samples, 3 or 4 channels) in the format the
// extension of `path` names. The file may be left half-written on failure:
// callers write to a temporary name.
void WriteImage(const std::string& path, const Image& image);

}  // namespace brivane_cli
