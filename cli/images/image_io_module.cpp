// Image files through the image module (image_module.h), loaded from beside
// the executable the first time an image file is read or written.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/cli_error.h"
#include "images/image_io.h"
#include "images/image_module.h"

namespace brivane_cli {
namespace {

std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (executable.empty()) return kImageModuleFileName;
  return (executable.parent_path() / kImageModuleFileName).string();
}

struct LoadedModule {
  const ImageModuleTable* table = nullptr;
  std::string error;  // the message of a failed load
};

LoadedModule Load() {
  LoadedModule loaded;
  const std::string path = ModulePath();
  const std::string prefix = "cannot load the image library '" + path + "': ";
  // Never unloaded: objects the module made (exceptions among them) may
  // outlive any one call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    loaded.error = prefix + (why != nullptr ? why : "unknown error");
    return loaded;
  }
  using Entry = const ImageModuleTable* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kImageModuleEntryName));
  if (entry == nullptr) {
    const char* why = ::dlerror();
    loaded.error = prefix + (why != nullptr ? why : "it has no image table");
    return loaded;
  }
  const ImageModuleTable* table = entry();
  if (table == nullptr || table->version != kImageModuleVersion) {
    loaded.error = prefix + "it is version " + std::to_string(table != nullptr ? table->version : 0) +
                   ", this program needs version " + std::to_string(kImageModuleVersion);
    return loaded;
  }
  loaded.table = table;
  return loaded;
}

const ImageModuleTable& Module() {
  static std::once_flag once;
  static LoadedModule loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (loaded.table == nullptr) throw CliError(loaded.error);
  return *loaded.table;
}

}  // namespace

Image ReadImage(const std::string& path) { return Module().read(path, nullptr); }

Image ReadImage(const std::string& path, const FrameLimit& limit) { return Module().read(path, &limit); }

ImageHeader ReadImageHeader(const std::string& path) { return Module().readHeader(path); }

ImageHeader WrittenImageHeader(const std::string& path, const Image& image) {
  return Module().writtenHeader(path, image);
}

ImageFormatSupport ImageOutputSupport(const std::string& path) { return Module().outputSupport(path); }

void EncodeImage(const std::string& path, const Image& image, std::vector<uint8_t>& bytes) {
  Module().encode(path, image, bytes);
}

std::vector<uint8_t> EncodeImage(const std::string& path, const Image& image) {
  std::vector<uint8_t> bytes;
  EncodeImage(path, image, bytes);
  return bytes;
}

}  // namespace brivane_cli
