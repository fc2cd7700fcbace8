// Reading and writing image files. The one place that knows which library
// decodes and encodes them; every failure is a CliError naming the file.
// Only regular files are read (see input_file.h): a FIFO, a device or a
// socket at the name is refused with a NotAFileError. A file is read only
// when its decoder reads all of it without a complaint: a file cut short is
// an error, even where the decoder would make up the missing pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "values/frame_limit.h"
#include "images/image.h"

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

// The header of the file EncodeImage makes of `image` for `path`: what the
// format keeps of its channels and sample type (OpenEXR stores 8-bit samples
// as half floats, JPEG 16-bit ones as 8-bit).
ImageHeader WrittenImageHeader(const std::string& path, const Image& image);

// Whether the file name's extension names a format that can be written, and
// whether that format stores an alpha channel.
struct ImageFormatSupport {
  bool writable = false;
  bool alpha = false;
};
ImageFormatSupport ImageOutputSupport(const std::string& path);

// The whole file of `image` (8- or 16-bit samples, 3 or 4 channels) in the
// format the extension of `path` names, encoded in memory: no codec writes
// into the output's folder, so none can leave a half-written file there or
// end the process on a write error. `path` names the file in messages.
std::vector<uint8_t> EncodeImage(const std::string& path, const Image& image);
// The same into `bytes`, which it replaces and whose buffer it keeps, so that
// a caller encoding frame after frame allocates only when a file outgrows
// the ones before. Safe on several threads at once.
void EncodeImage(const std::string& path, const Image& image, std::vector<uint8_t>& bytes);

// Writes `image` to `path` whole or not at all (see pending_file.h): on any
// failure the old file, if any, is left as it was.
void WriteImage(const std::string& path, const Image& image);

}  // namespace brivane_cli
