// Image files through OpenImageIO.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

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
// file is decoded or encoded. Standard error is one per process: files
// coded at once on several threads share one muting, the last to finish
// restores it.
class MutedStderr {
 public:
  MutedStderr() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (users_++ > 0) return;
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~MutedStderr() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--users_ > 0 || saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int users_ = 0;
  static inline int saved_ = -1;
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

// Reads the planned channels straight into the image, interleaved grey/RGB
// then alpha: each channel range lands at its place in the pixel through the
// stride, so no second copy of the frame is made, however many channels the
// file holds.
template <class T>
void ReadSamples(OIIO::ImageInput& input, const std::string& path, const ChannelPlan& plan, std::vector<T>& out) {
  const OIIO::TypeDesc type(OIIO::BaseTypeFromC<T>::value);
  const OIIO::stride_t pixelStride = static_cast<OIIO::stride_t>(plan.OutputChannels() * sizeof(T));
  const bool alphaFollows = plan.alphaChannel == plan.colourChannels;
  bool read = input.read_image(0, 0, 0, alphaFollows ? plan.colourChannels + 1 : plan.colourChannels, type,
                               out.data(), pixelStride);
  if (read && plan.alphaChannel >= 0 && !alphaFollows)
    read = input.read_image(0, 0, plan.alphaChannel, plan.alphaChannel + 1, type, out.data() + plan.colourChannels,
                            pixelStride);
  if (!read) throw CliError("cannot read image '" + path + "': " + FirstLine(input.geterror()));
}

Image ReadWholeImage(const std::string& path, const FrameLimit* limit) {
  MutedStderr muted;
  auto input = OpenInput(path);
  const OIIO::ImageSpec& imageSpec = input->spec();
  if (limit != nullptr) CheckFrameSize(*limit, "input image '" + path + "'", imageSpec.width, imageSpec.height);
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

Image ReadImage(const std::string& path) { return ReadWholeImage(path, nullptr); }

Image ReadImage(const std::string& path, const FrameLimit& limit) { return ReadWholeImage(path, &limit); }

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

namespace {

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

// A private folder under the system's temporary folder, removed with the object.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& forPath) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/brivane-encode-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw CliError("cannot write image '" + forPath + "': no private temporary folder: " + std::strerror(errno));
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The few formats whose writer takes no memory proxy write into a private
// temporary folder; the file is read back whole and decoded once, so that a
// writer that failed quietly there cannot pass a broken file on.
std::vector<uint8_t> EncodeThroughPrivateFile(const std::string& path, const Image& image) {
  PrivateFolder folder(path);
  const std::string file = folder.path() + "/image" + fs::path(path).extension().string();
  auto output = OIIO::ImageOutput::create(file);
  if (!output) throw CliError("cannot write image '" + path + "': " + PendingError());
  Encode(*output, file, path, image);
  std::unique_ptr<OIIO::ImageInput> check = OIIO::ImageInput::open(file);
  std::vector<float> samples;
  if (check) samples.resize(static_cast<size_t>(check->spec().image_pixels()) * static_cast<size_t>(check->spec().nchannels));
  if (!check || !check->read_image(0, 0, 0, check->spec().nchannels, OIIO::TypeDesc::FLOAT, samples.data())) {
    OIIO::geterror();
    throw CliError("cannot write image '" + path + "': the encoded file does not read back");
  }
  check->close();
  return ReadWholeFile(file, path);
}

}  // namespace

void EncodeImage(const std::string& path, const Image& image, std::vector<uint8_t>& bytes) {
  MutedStderr muted;
  bytes.clear();
  OIIO::Filesystem::IOVecOutput memory(bytes);
  auto output = OIIO::ImageOutput::create(path);
  if (!output) throw CliError("cannot write image '" + path + "': " + PendingError());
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
