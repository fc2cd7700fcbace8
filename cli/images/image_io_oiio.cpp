// Writing image files through OpenImageIO (reading: image_read_oiio.cpp).
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/cli_error.h"
#include "images/image_io.h"
#include "images/oiio_support.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

OIIO::TypeDesc TypeDescOf(SampleType type) {
  switch (type) {
    case SampleType::kUInt8: return OIIO::TypeDesc::UINT8;
    case SampleType::kUInt16: return OIIO::TypeDesc::UINT16;
    case SampleType::kFloat: break;
  }
  return OIIO::TypeDesc::FLOAT;
}

// The format's own options for `image`, and its samples.
OIIO::ImageSpec OutputSpec(const OIIO::ImageOutput& output, const Image& image) {
  // OpenEXR stores no 16-bit integers: it would take them as half floats,
  // which drop the low bits near white. 16-bit frames go in as 32-bit floats,
  // which keep every 16-bit value.
  OIIO::TypeDesc fileType = TypeDescOf(image.type);
  if (image.type == SampleType::kUInt16 && std::string(output.format_name()) == "openexr")
    fileType = OIIO::TypeDesc::FLOAT;
  OIIO::ImageSpec imageSpec(image.width, image.height, image.channels, fileType);
  // The samples are straight alpha: stored as given, not un-premultiplied.
  imageSpec.attribute("oiio:UnassociatedAlpha", 1);
  if (image.channels == 4) {
    imageSpec.channelnames = {"R", "G", "B", "A"};
    imageSpec.alpha_channel = 3;
  }
  return imageSpec;
}

const void* SamplesOf(const Image& image) {
  return image.type == SampleType::kUInt8    ? static_cast<const void*>(image.u8.data())
         : image.type == SampleType::kUInt16 ? static_cast<const void*>(image.u16.data())
                                             : static_cast<const void*>(image.f32.data());
}

void Encode(OIIO::ImageOutput& output, const std::string& name, const std::string& path, const Image& image) {
  if (!output.open(name, OutputSpec(output, image)) || !output.write_image(TypeDescOf(image.type), SamplesOf(image)) ||
      !output.close())
    throw CliError("cannot write image '" + path + "': " + FirstLine(output.geterror()));
}

std::vector<uint8_t> ReadWholeFile(const std::string& file, const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* in = std::fopen(file.c_str(), "rb");
  bool ok = in != nullptr;
  uint8_t buffer[65536];
  while (ok) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, in);
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (got < sizeof buffer) {
      ok = std::ferror(in) == 0;
      break;
    }
  }
  if (in != nullptr) std::fclose(in);
  if (!ok) throw CliError("cannot write image '" + path + "': its encoded file cannot be read back");
  return bytes;
}

// The few formats whose writer takes no memory proxy write into a private
// temporary folder; the file is read back whole and decoded once, so that a
// writer that failed quietly there cannot pass a broken file on.
std::vector<uint8_t> EncodeThroughPrivateFile(const std::string& path, const Image& image) {
  PrivateFolder folder(path);
  const std::string file = folder.path() + "/image" + fs::path(path).extension().string();
  auto output = OIIO::ImageOutput::create(file);
  if (!output) throw CliError("cannot write image '" + path + "': " + PendingError());
  output->threads(kCodingThreads);
  Encode(*output, file, path, image);
  std::unique_ptr<OIIO::ImageInput> check = OIIO::ImageInput::open(file);
  if (check) check->threads(kCodingThreads);
  std::vector<float> samples;
  if (check) samples.resize(static_cast<size_t>(check->spec().image_pixels()) * static_cast<size_t>(check->spec().nchannels));
  if (!check || !check->read_image(0, 0, 0, check->spec().nchannels, OIIO::TypeDesc::FLOAT, samples.data()) ||
      check->has_error()) {
    OIIO::geterror();
    throw CliError("cannot write image '" + path + "': the encoded file does not read back");
  }
  check->close();
  return ReadWholeFile(file, path);
}

}  // namespace

ImageFormatSupport ImageOutputSupport(const std::string& path) {
  ImageFormatSupport support;
  auto output = OIIO::ImageOutput::create(path);
  if (!output) {
    OIIO::geterror();  // the failure is the answer; leave no pending message
    return support;
  }
  support.writable = true;
  support.alpha = output->supports("alpha") != 0;
  return support;
}

void EncodeImage(const std::string& path, const Image& image, std::vector<uint8_t>& bytes) {
  MutedStderr muted;
  bytes.clear();
  OIIO::Filesystem::IOVecOutput memory(bytes);
  auto output = OIIO::ImageOutput::create(path);
  if (!output) throw CliError("cannot write image '" + path + "': " + PendingError());
  output->threads(kCodingThreads);
  if (!output->supports("ioproxy")) {
    output.reset();
    bytes = EncodeThroughPrivateFile(path, image);
    return;
  }
  if (!output->set_ioproxy(&memory)) throw CliError("cannot write image '" + path + "': " + FirstLine(output->geterror()));
  Encode(*output, path, path, image);
}

std::vector<uint8_t> EncodeImage(const std::string& path, const Image& image) {
  std::vector<uint8_t> bytes;
  EncodeImage(path, image, bytes);
  return bytes;
}

}  // namespace brivane_cli
