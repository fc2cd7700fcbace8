// The boundary between the command and the image module: the table of
// image-file functions the module exports under one C name. The command
// loads the module only when it first reads or writes an image file, so a
// run that touches none never loads the image library and its dependencies.
//
// Both sides are built together from this header with one compiler and one
// C++ library, so the functions take and return the command's own types, and
// a CliError thrown in the module is caught as one in the command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "values/frame_limit.h"
#include "images/image.h"
#include "images/image_io.h"

namespace brivane_cli {

// Raised whenever the table or the meaning of an entry changes; the command
// refuses a module of another version.
inline constexpr uint32_t kImageModuleVersion = 2;

struct ImageModuleTable {
  uint32_t version;
  ImageHeader (*readHeader)(const std::string& path);
  // `limit` may be null: no limit.
  Image (*read)(const std::string& path, const FrameLimit* limit);
  ImageFormatSupport (*outputSupport)(const std::string& path);
  void (*encode)(const std::string& path, const Image& image, std::vector<uint8_t>& bytes);
  ImageHeader (*writtenHeader)(const std::string& path, const Image& image);
};

// The module's file name, looked for beside the executable.
inline constexpr const char* kImageModuleFileName = "libbrivane_images.so";
// The name the table is exported under.
inline constexpr const char* kImageModuleEntryName = "brivane_image_module";

}  // namespace brivane_cli

extern "C" const brivane_cli::ImageModuleTable* brivane_image_module();
