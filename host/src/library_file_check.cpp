#include "library_file_check.h"

#include <filesystem>
#include <fstream>

#include "brivane_host/host_error.h"

namespace brivane_host {

namespace {

std::filesystem::path NativePath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

class StreamBytes : public LibraryBytes {
 public:
  StreamBytes(std::ifstream& stream, uint64_t size) : stream_(stream), size_(size) {}
  uint64_t size() const override { return size_; }
  bool Read(uint64_t offset, size_t count, uint8_t* out) const override {
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<size_t>(stream_.gcount()) == count;
  }

 private:
  std::ifstream& stream_;
  uint64_t size_;
};

}  // namespace

void CheckLibraryFile(const std::string& path) {
#ifndef _WIN32
  // A bare name is not a file here: the loader looks it up in the system's
  // library folders.
  if (path.find('/') == std::string::npos) return;
#endif
  const std::filesystem::path file = NativePath(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) return;
  if (!std::filesystem::is_regular_file(status)) {
    throw HostError("cannot load plug-in '" + path + "': it is not a regular file");
  }
  const uintmax_t size = std::filesystem::file_size(file, error);
  std::ifstream stream(file, std::ios::binary);
  if (error || !stream) return;
  const StreamBytes bytes(stream, size);
#ifdef _WIN32
  const std::string problem = PeLayoutProblem(bytes);
#else
  const std::string problem = ElfLayoutProblem(bytes);
#endif
  if (!problem.empty()) throw HostError("cannot load plug-in '" + path + "': " + problem);
}

}  // namespace brivane_host
