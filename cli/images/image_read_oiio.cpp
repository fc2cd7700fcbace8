// Reading image files through OpenImageIO. Every reader reads the one file
// InputFile opened and checked, never the file by its name again.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/cli_error.h"
#include "images/image_io.h"
#include "files/input_file.h"
#include "images/oiio_support.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

SampleType SampleTypeOf(const OIIO::ImageSpec& imageSpec) {
  if (imageSpec.format.basetype == OIIO::TypeDesc::UINT8) return SampleType::kUInt8;
  if (imageSpec.format.basetype == OIIO::TypeDesc::UINT16) return SampleType::kUInt16;
  return SampleType::kFloat;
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

// OpenImageIO's readers: their names, in its own order of trying them, and
// the reader of each extension. Readers are only ever made by these names:
// asked for a name it does not know, OpenImageIO tries every reader on a
// file of that name in the current folder.
struct Readers {
  std::vector<std::string> formats;
  std::map<std::string, std::string> byExtension;  // lower-case, without the dot
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

const Readers& ReaderTable() {
  static const Readers readers = [] {
    Readers table;
    std::string formats, extensions;
    OIIO::getattribute("input_format_list", formats);
    OIIO::getattribute("extension_list", extensions);  // "tiff:tif,tiff;jpeg:jpg,jpeg;..."
    // "null" makes up an image for any name ending in .null: not a file format.
    for (const std::string& format : Split(formats, ','))
      if (format != "null") table.formats.push_back(format);
    for (const std::string& entry : Split(extensions, ';')) {
      const size_t colon = entry.find(':');
      if (colon == std::string::npos) continue;
      const std::string format = entry.substr(0, colon);
      if (std::find(table.formats.begin(), table.formats.end(), format) == table.formats.end()) continue;
      for (const std::string& extension : Split(entry.substr(colon + 1), ','))
        table.byExtension.emplace(extension, format);
    }
    return table;
  }();
  return readers;
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// An image file open for reading. Members go in reverse order: the reader
// first, then the proxy it reads through, then the file.
class OpenImage {
 public:
  explicit OpenImage(const std::string& path) : file_(path, InputKind::kImage) {
    // Samples as stored: straight alpha, never premultiplied on the way in.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    // The reader the extension names first, as OpenImageIO does; then, for
    // a file misnamed, every other reader, told not to wait for anything.
    std::string firstError;
    const Readers& readers = ReaderTable();
    const std::string extension = LowerCase(fs::path(path).extension().string());
    const auto named = extension.size() > 1 ? readers.byExtension.find(extension.substr(1)) : readers.byExtension.end();
    if (named != readers.byExtension.end() && TryReader(named->second, config, &firstError)) return;
    config.attribute("nowait", 1);
    for (const std::string& format : readers.formats)
      if (TryReader(format, config, nullptr)) return;
    throw CliError("cannot read image '" + path + "': " +
                   (firstError.empty() ? "it is in no image format this program reads" : FirstLine(firstError)));
  }
  ~OpenImage() {
    if (input_) input_->close();
  }
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;

  OIIO::ImageInput& input() { return *input_; }
  const OIIO::ImageSpec& spec() const { return input_->spec(); }
  const std::string& path() const { return file_.path(); }
  FILE* stream() const { return file_.stream(); }

  // The reader's pending complaint, cleared, with the file's own name where
  // it names the descriptor.
  std::string TakeComplaint() { return Complaint(*input_); }

 private:
  // Whether the reader of `format` opens the file; on failure, its
  // complaint in `error`.
  bool TryReader(const std::string& format, const OIIO::ImageSpec& config, std::string* error) {
    std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::create(format);
    if (!input) {
      OIIO::geterror();
      return false;
    }
    if (tried_.count(input->format_name())) return false;
    tried_.insert(input->format_name());
    input->threads(kCodingThreads);
    // A reader that fails may leave its proxy closed: each gets a fresh one.
    std::fseek(file_.stream(), 0, SEEK_SET);
    auto proxy = std::make_unique<OIIO::Filesystem::IOFile>(file_.stream(), OIIO::Filesystem::IOProxy::Read);
    OIIO::ImageSpec imageSpec;
    bool opened;
    if (input->supports("ioproxy") && input->set_ioproxy(proxy.get()))
      opened = input->open(file_.path(), imageSpec, config);
    else  // the few readers that only take a name get the descriptor's own
      opened = input->open(file_.DescriptorName(), imageSpec, config);
    if (!opened) {
      const std::string complaint = Complaint(*input);
      if (error != nullptr) *error = complaint;
      return false;
    }
    const OIIO::ImageSpec& openedSpec = input->spec();
    if (openedSpec.width < 1 || openedSpec.height < 1 || openedSpec.nchannels < 1 || openedSpec.depth > 1)
      throw CliError("cannot read image '" + file_.path() + "': it is not a 2D image with pixels");
    proxy_ = std::move(proxy);
    input_ = std::move(input);
    return true;
  }

  std::string Complaint(OIIO::ImageInput& input) const {
    std::string text = input.geterror();
    const std::string name = file_.DescriptorName();
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + file_.path().size()))
      text.replace(at, name.size(), file_.path());
    return text;
  }

  InputFile file_;
  std::set<std::string> tried_;
  std::unique_ptr<OIIO::Filesystem::IOFile> proxy_;
  std::unique_ptr<OIIO::ImageInput> input_;
};

// Reads the planned channels straight into the image, interleaved grey/RGB
// then alpha: each channel range lands at its place in the pixel through the
// stride, so no second copy of the frame is made, however many channels the
// file holds. A decoder that reached the end of the data too soon may still
// fill the rest (libjpeg with grey, libtiff leaving strips out) and only
// complain: a complaint is a failure, so a file cut short is never whole.
template <class T>
void ReadSamples(OpenImage& file, const ChannelPlan& plan, std::vector<T>& out) {
  OIIO::ImageInput& input = file.input();
  const OIIO::TypeDesc type(OIIO::BaseTypeFromC<T>::value);
  const OIIO::stride_t pixelStride = static_cast<OIIO::stride_t>(plan.OutputChannels() * sizeof(T));
  const bool alphaFollows = plan.alphaChannel == plan.colourChannels;
  bool read = input.read_image(0, 0, 0, alphaFollows ? plan.colourChannels + 1 : plan.colourChannels, type,
                               out.data(), pixelStride);
  if (read && plan.alphaChannel >= 0 && !alphaFollows)
    read = input.read_image(0, 0, plan.alphaChannel, plan.alphaChannel + 1, type, out.data() + plan.colourChannels,
                            pixelStride);
  if (!read || input.has_error()) {
    const std::string complaint = file.TakeComplaint();
    throw CliError("cannot read image '" + file.path() + "': " +
                   (complaint.empty() ? "its pixels do not decode in full" : FirstLine(complaint)));
  }
}

// libpng stops once it has the rows, before the chunk that ends the file:
// a PNG cut within that last chunk still decodes. A whole one ends its list
// of chunks with IEND.
bool HasPngEnd(FILE* file) {
  uint8_t chunk[8];  // length, type
  if (std::fseek(file, 8, SEEK_SET) != 0) return false;
  while (std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
    const uint32_t length = uint32_t{chunk[0]} << 24 | uint32_t{chunk[1]} << 16 | uint32_t{chunk[2]} << 8 | chunk[3];
    uint8_t crc[4];
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return std::fread(crc, 1, sizeof crc, file) == sizeof crc;
    if (length > 0x7FFFFFFFu || std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) return false;
  }
  return false;
}

Image ReadWholeImage(const std::string& path, const FrameLimit* limit) {
  MutedStderr muted;
  OpenImage file(path);
  const OIIO::ImageSpec& imageSpec = file.spec();
  if (limit != nullptr) CheckFrameSize(*limit, "input image '" + path + "'", imageSpec.width, imageSpec.height);
  const ChannelPlan plan = PlanChannels(imageSpec);
  Image image;
  image.Allocate(imageSpec.width, imageSpec.height, plan.OutputChannels(), SampleTypeOf(imageSpec));
  switch (image.type) {
    case SampleType::kUInt8: ReadSamples(file, plan, image.u8); break;
    case SampleType::kUInt16: ReadSamples(file, plan, image.u16); break;
    case SampleType::kFloat: ReadSamples(file, plan, image.f32); break;
  }
  if (std::strcmp(file.input().format_name(), "png") == 0 && !HasPngEnd(file.stream()))
    throw CliError("cannot read image '" + path + "': the file ends before its end chunk (IEND)");
  return image;
}

}  // namespace

ImageHeader ReadImageHeader(const std::string& path) {
  MutedStderr muted;
  OpenImage file(path);
  const OIIO::ImageSpec& imageSpec = file.spec();
  ImageHeader header;
  header.width = imageSpec.width;
  header.height = imageSpec.height;
  header.channels = PlanChannels(imageSpec).OutputChannels();
  header.type = SampleTypeOf(imageSpec);
  header.bitsPerSample = static_cast<int>(imageSpec.format.size() * 8);
  return header;
}

Image ReadImage(const std::string& path) { return ReadWholeImage(path, nullptr); }

Image ReadImage(const std::string& path, const FrameLimit& limit) { return ReadWholeImage(path, &limit); }

ImageHeader WrittenImageHeader(const std::string& path, const Image& image) {
  const std::vector<uint8_t> bytes = EncodeImage(path, image);
  PrivateFolder folder(path);
  const std::string file = folder.path() + "/image" + fs::path(path).extension().string();
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw CliError("cannot write image '" + path + "': its encoded file cannot be kept for a look");
  return ReadImageHeader(file);
}

}  // namespace brivane_cli
