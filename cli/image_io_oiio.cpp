// Image files through OpenImageIO.
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "cli_error.h"
#include "image_io.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

// OpenImageIO messages may span lines; the command prints one line.
std::string FirstLine(std::string text) {
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text.empty() ? "unknown error" : text;
}

std::string PendingError() { return FirstLine(OIIO::geterror()); }

// Some decoders under OpenImageIO (libpng's default error handler) print
// their complaints straight to stderr, besides reporting them to us. The
// command tells the user in one line of its own, so stderr is muted while a
// file is decoded or encoded. Files are read and written on several threads
// at once, and stderr is one for the process: the first to mute it saves it,
// the last to finish gives it back.
struct MutedStderrState {
  std::mutex mutex;
  int users = 0;
  int saved = -1;  // the real stderr while muted
};
MutedStderrState gMutedStderr;

class MutedStderr {
 public:
  MutedStderr() {
    std::lock_guard lock(gMutedStderr.mutex);
    if (gMutedStderr.users++ > 0) return;
    std::fflush(stderr);
    gMutedStderr.saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (gMutedStderr.saved >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~MutedStderr() {
    std::lock_guard lock(gMutedStderr.mutex);
    if (--gMutedStderr.users > 0 || gMutedStderr.saved < 0) return;
    std::fflush(stderr);
    ::dup2(gMutedStderr.saved, 2);
    ::close(gMutedStderr.saved);
    gMutedStderr.saved = -1;
  }
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;
};

SampleType SampleTypeOf(const OIIO::ImageSpec& imageSpec) {
  if (imageSpec.format.basetype == OIIO::TypeDesc::UINT8) return SampleType::kUInt8;
  if (imageSpec.format.basetype == OIIO::TypeDesc::UINT16) return SampleType::kUInt16;
  return SampleType::kFloat;
}

OIIO::TypeDesc TypeDescOf(SampleType type) {
  switch (type) {
    case SampleType::kUInt8: return OIIO::TypeDesc::UINT8;
    case SampleType::kUInt16: return OIIO::TypeDesc::UINT16;
    case SampleType::kFloat: break;
  }
  return OIIO::TypeDesc::FLOAT;
}

// Which file channels become grey/RGB and alpha.
struct ChannelPlan {
  int colourChannels = 1;  // 1 grey or 3 RGB, taken from the first channels
  int alphaChannel = -1;
  int OutputChannels() const { return colourChannels + (alphaChannel >= 0 ? 1 : 0); }
};

ChannelPlan PlanChannels(const OIIO::ImageSpec& imageSpec) {
  ChannelPlan plan;
  if (imageSpec.nchannels <= 2) {
    plan.colourChannels = 1;
    if (imageSpec.nchannels == 2) plan.alphaChannel = 1;
  } else {
    plan.colourChannels = 3;
    if (imageSpec.alpha_channel >= 3 && imageSpec.alpha_channel < imageSpec.nchannels) plan.alphaChannel = imageSpec.alpha_channel;
  }
  return plan;
}

std::unique_ptr<OIIO::ImageInput> OpenInput(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) throw CliError("input file '" + path + "' does not exist");
  if (fs::is_directory(path, error)) throw CliError("input '" + path + "' is a folder, not an image file");
  // Samples as stored: straight alpha, never premultiplied on the way in.
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = OIIO::ImageInput::open(path, &config);
  if (!input) throw CliError("cannot read image '" + path + "': " + PendingError());
  const OIIO::ImageSpec& imageSpec = input->spec();
  if (imageSpec.width < 1 || imageSpec.height < 1 || imageSpec.nchannels < 1 || imageSpec.depth > 1)
    throw CliError("cannot read image '" + path + "': it is not a 2D image with pixels");
  return input;
}

// Copies the planned channels of `all` (every file channel, interleaved) into
// `image` in the order grey/RGB then alpha.
template <class T>
void PickChannels(const std::vector<T>& all, int fileChannels, const ChannelPlan& plan, std::vector<T>& out) {
  const size_t pixels = all.size() / static_cast<size_t>(fileChannels);
  size_t o = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const T* in = &all[p * static_cast<size_t>(fileChannels)];
    for (int c = 0; c < plan.colourChannels; ++c) out[o++] = in[c];
    if (plan.alphaChannel >= 0) out[o++] = in[plan.alphaChannel];
  }
}

template <class T>
void ReadSamples(OIIO::ImageInput& input, const std::string& path, const ChannelPlan& plan, std::vector<T>& out) {
  const OIIO::ImageSpec& imageSpec = input.spec();
  std::vector<T> all(static_cast<size_t>(imageSpec.width) * static_cast<size_t>(imageSpec.height) *
                     static_cast<size_t>(imageSpec.nchannels));
  if (!input.read_image(0, 0, 0, imageSpec.nchannels, OIIO::TypeDesc(OIIO::BaseTypeFromC<T>::value), all.data()))
    throw CliError("cannot read image '" + path + "': " + FirstLine(input.geterror()));
  PickChannels(all, imageSpec.nchannels, plan, out);
}

}  // namespace

ImageHeader ReadImageHeader(const std::string& path) {
  MutedStderr muted;
  auto input = OpenInput(path);
  const OIIO::ImageSpec& imageSpec = input->spec();
  ImageHeader header;
  header.width = imageSpec.width;
  header.height = imageSpec.height;
  header.channels = PlanChannels(imageSpec).OutputChannels();
  header.type = SampleTypeOf(imageSpec);
  input->close();
  return header;
}

Image ReadImage(const std::string& path) {
  MutedStderr muted;
  auto input = OpenInput(path);
  const OIIO::ImageSpec& imageSpec = input->spec();
  const ChannelPlan plan = PlanChannels(imageSpec);
  Image image;
  image.Allocate(imageSpec.width, imageSpec.height, plan.OutputChannels(), SampleTypeOf(imageSpec));
  switch (image.type) {
    case SampleType::kUInt8: ReadSamples(*input, path, plan, image.u8); break;
    case SampleType::kUInt16: ReadSamples(*input, path, plan, image.u16); break;
    case SampleType::kFloat: ReadSamples(*input, path, plan, image.f32); break;
  }
  input->close();
  return image;
}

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

void WriteImage(const std::string& path, const Image& image) {
  MutedStderr muted;
  auto output = OIIO::ImageOutput::create(path);
  if (!output) throw CliError("cannot write image '" + path + "': " + PendingError());
  // OpenEXR stores no 16-bit integers: it would take them as half floats,
  // which drop the low bits near white. 16-bit frames go in as 32-bit floats,
  // which keep every 16-bit value.
  OIIO::TypeDesc fileType = TypeDescOf(image.type);
  if (image.type == SampleType::kUInt16 && std::string(output->format_name()) == "openexr")
    fileType = OIIO::TypeDesc::FLOAT;
  OIIO::ImageSpec imageSpec(image.width, image.height, image.channels, fileType);
  // The samples are straight alpha: stored as given, not un-premultiplied.
  imageSpec.attribute("oiio:UnassociatedAlpha", 1);
  if (image.channels == 4) {
    imageSpec.channelnames = {"R", "G", "B", "A"};
    imageSpec.alpha_channel = 3;
  }
  const void* data = image.type == SampleType::kUInt8    ? static_cast<const void*>(image.u8.data())
                     : image.type == SampleType::kUInt16 ? static_cast<const void*>(image.u16.data())
                                                         : static_cast<const void*>(image.f32.data());
  if (!output->open(path, imageSpec) || !output->write_image(TypeDescOf(image.type), data) || !output->close())
    throw CliError("cannot write image '" + path + "': " + FirstLine(output->geterror()));
}

}  // namespace brivane_cli
