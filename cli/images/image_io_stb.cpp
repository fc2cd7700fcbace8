// Image files through the header-only stb decoders, for builds without
// OpenImageIO (the Windows build). Reads what stb_image reads (PNG, JPEG, BMP,
// TGA, GIF, PSD, PNM) with 8- or 16-bit samples kept as they are, from the
// file InputFile opened and checked; writes PNG, 8- or 16-bit, RGB or RGBA,
// encoded in memory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_NO_STDIO  // stb reads the opened file through callbacks, never a name
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/cli_error.h"
#include "images/image_io.h"
#include "files/input_file.h"
#include "platform/utf8_path.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

fs::path FilePath(const std::string& utf8) { return Utf8Path(utf8); }

std::string FailureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown error";
}

// stb_image reads the file through these. Where the file ends too soon,
// stb hands its decoders zeros and several decode on (BMP, GIF, TGA, PNM
// samples): the reader notes it, so that such a file is an error, not a
// picture with a made-up end.
struct FileReader {
  FILE* file = nullptr;
  bool ranPastEnd = false;
  // stb refills a buffer of this many bytes, and finding fewer at the end
  // of a whole file is normal; a read of any other size is a decoder asking
  // for exactly that many bytes (stbi__getn).
  static constexpr int kStbBufferBytes = 128;

  static int Read(void* user, char* data, int size) {
    auto& reader = *static_cast<FileReader*>(user);
    const size_t got = size > 0 ? std::fread(data, 1, static_cast<size_t>(size), reader.file) : 0;
    if (size > 0 && (got == 0 || (got < static_cast<size_t>(size) && size != kStbBufferBytes))) reader.ranPastEnd = true;
    return static_cast<int>(got);
  }
  static void Skip(void* user, int bytes) { std::fseek(static_cast<FileReader*>(user)->file, bytes, SEEK_CUR); }
  static int AtEnd(void* user) {
    FILE* file = static_cast<FileReader*>(user)->file;
    return std::feof(file) || std::ferror(file);
  }
  static constexpr stbi_io_callbacks kCallbacks = {&Read, &Skip, &AtEnd};

  // Each stb call reads the file from its start.
  explicit FileReader(FILE* from) : file(from) {}
  FileReader& FromStart() {
    std::fseek(file, 0, SEEK_SET);
    std::clearerr(file);
    ranPastEnd = false;
    return *this;
  }
};

// A PNG's size from its IHDR chunk, read by hand: stb_image refuses to
// report the header of an image it would not decode (over 2^30 samples, or
// a side over STBI_MAX_DIMENSIONS) and then calls it an "unknown image
// type". With the size known, such a file is refused as too large.
std::optional<ImageHeader> PngHeader(FILE* file) {
  uint8_t bytes[26] = {};
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return std::nullopt;
  static constexpr uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (!std::equal(std::begin(kStart), std::end(kStart), bytes)) return std::nullopt;
  const auto big32 = [&](int at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  const uint32_t width = big32(16), height = big32(20);
  const int channelsOfColourType[7] = {1, 0, 3, 3, 2, 0, 4};  // grey, -, RGB, palette, grey+alpha, -, RGBA
  const uint8_t bitDepth = bytes[24], colourType = bytes[25];
  if (width < 1 || height < 1 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || colourType > 6 ||
      channelsOfColourType[colourType] == 0)
    return std::nullopt;
  ImageHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  header.channels = channelsOfColourType[colourType];
  header.type = bitDepth == 16 ? SampleType::kUInt16 : SampleType::kUInt8;
  header.bitsPerSample = bitDepth == 16 ? 16 : 8;
  return header;
}

ImageHeader ReadHeader(const InputFile& file) {
  FileReader reader(file.stream());
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_callbacks(&FileReader::kCallbacks, &reader.FromStart(), &width, &height, &channels) == 0 ||
      width < 1 || height < 1 || channels < 1 || channels > 4) {
    const std::string reason = FailureReason();
    if (std::optional<ImageHeader> png = PngHeader(file.stream())) return *png;  // decoding says why it cannot be read
    throw CliError("cannot read image '" + file.path() + "': " + reason);
  }
  ImageHeader header;
  header.width = width;
  header.height = height;
  header.channels = channels;  // stb's 1..4 are grey, grey+alpha, RGB, RGBA, as ours
  const bool deep = stbi_is_16_bit_from_callbacks(&FileReader::kCallbacks, &reader.FromStart()) != 0;
  header.type = deep ? SampleType::kUInt16 : SampleType::kUInt8;
  header.bitsPerSample = deep ? 16 : 8;
  return header;
}

// The decoded samples of `file`, or a CliError: stb's reason, or the file's
// end where the decoder needed more.
template <class Sample, class Load>
void Decode(const InputFile& file, SampleType type, Load load, Image& image) {
  FileReader reader(file.stream());
  int width = 0, height = 0, channels = 0;
  Sample* samples = load(&FileReader::kCallbacks, &reader.FromStart(), &width, &height, &channels, 0);
  if (samples == nullptr) throw CliError("cannot read image '" + file.path() + "': " + FailureReason());
  if (reader.ranPastEnd) {
    stbi_image_free(samples);
    throw CliError("cannot read image '" + file.path() + "': the file ends before its image data does");
  }
  image.Allocate(width, height, channels, type);
  if constexpr (std::is_same_v<Sample, stbi_us>) image.u16.assign(samples, samples + image.SampleCount());
  else image.u8.assign(samples, samples + image.SampleCount());
  stbi_image_free(samples);
}

Image ReadWholeImage(const std::string& path, const FrameLimit* limit) {
  const InputFile file(path, InputKind::kImage);
  const ImageHeader header = ReadHeader(file);
  if (limit != nullptr) CheckFrameSize(*limit, "input image '" + path + "'", header.width, header.height);
  Image image;
  if (header.type == SampleType::kUInt16)
    Decode<stbi_us>(file, SampleType::kUInt16, stbi_load_16_from_callbacks, image);
  else
    Decode<stbi_uc>(file, SampleType::kUInt8, stbi_load_from_callbacks, image);
  return image;
}

std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsPngName(const std::string& path) {
  return Lowercase(Utf8Name(FilePath(path).extension())) == ".png";
}

// PNG numbers and samples are big-endian.
void AppendBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void AppendChunk(std::vector<uint8_t>& png, const char (&type)[5], const uint8_t* data, size_t size) {
  AppendBig32(png, static_cast<uint32_t>(size));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + size);
  AppendBig32(png, Crc32(png.data() + typeAt, size + 4));
}

// The whole PNG file of an 8- or 16-bit RGB or RGBA image: unfiltered rows,
// compressed by stb's zlib encoder.
std::vector<uint8_t> EncodePng(const Image& image, const std::string& path) {
  const int bytesPerSample = image.type == SampleType::kUInt16 ? 2 : 1;
  const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels) *
                          static_cast<size_t>(bytesPerSample);
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(image.height));
  size_t sample = 0;
  const size_t samplesPerRow = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter type None
    for (size_t i = 0; i < samplesPerRow; ++i, ++sample) {
      if (bytesPerSample == 2) {
        raw.push_back(static_cast<uint8_t>(image.u16[sample] >> 8));
        raw.push_back(static_cast<uint8_t>(image.u16[sample]));
      } else {
        raw.push_back(image.u8[sample]);
      }
    }
  }
  if (raw.size() > 0x7FFFFFFF) throw CliError("cannot write image '" + path + "': it is too large");

  int compressedSize = 0;
  unsigned char* compressed =
      stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &compressedSize, 8);
  if (compressed == nullptr) throw CliError("cannot write image '" + path + "': compression failed");

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBig32(header, static_cast<uint32_t>(image.width));
  AppendBig32(header, static_cast<uint32_t>(image.height));
  header.push_back(static_cast<uint8_t>(8 * bytesPerSample));  // bit depth
  header.push_back(image.channels == 4 ? 6 : 2);              // RGBA or RGB
  header.push_back(0);                                         // deflate
  header.push_back(0);                                         // adaptive filtering
  header.push_back(0);                                         // no interlace
  AppendChunk(png, "IHDR", header.data(), header.size());
  AppendChunk(png, "IDAT", compressed, static_cast<size_t>(compressedSize));
  STBIW_FREE(compressed);
  AppendChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

ImageHeader ReadImageHeader(const std::string& path) { return ReadHeader(InputFile(path, InputKind::kImage)); }

Image ReadImage(const std::string& path) { return ReadWholeImage(path, nullptr); }

Image ReadImage(const std::string& path, const FrameLimit& limit) { return ReadWholeImage(path, &limit); }

ImageFormatSupport ImageOutputSupport(const std::string& path) {
  ImageFormatSupport support;
  support.writable = IsPngName(path);
  support.alpha = support.writable;
  return support;
}

std::vector<uint8_t> EncodeImage(const std::string& path, const Image& image) {
  if (!IsPngName(path)) throw CliError("cannot write image '" + path + "': this build writes PNG only");
  if ((image.channels != 3 && image.channels != 4) ||
      (image.type != SampleType::kUInt8 && image.type != SampleType::kUInt16)) {
    throw CliError("cannot write image '" + path + "': PNG takes 8- or 16-bit RGB or RGBA");
  }
  return EncodePng(image, path);
}

void EncodeImage(const std::string& path, const Image& image, std::vector<uint8_t>& bytes) {
  bytes = EncodeImage(path, image);
}

ImageHeader WrittenImageHeader(const std::string& path, const Image& image) {
  const std::vector<uint8_t> png = EncodeImage(path, image);
  const int size = static_cast<int>(png.size());
  ImageHeader header;
  if (stbi_info_from_memory(png.data(), size, &header.width, &header.height, &header.channels) == 0)
    throw CliError("cannot write image '" + path + "': " + FailureReason());
  const bool deep = stbi_is_16_bit_from_memory(png.data(), size) != 0;
  header.type = deep ? SampleType::kUInt16 : SampleType::kUInt8;
  header.bitsPerSample = deep ? 16 : 8;
  return header;
}

}  // namespace brivane_cli
