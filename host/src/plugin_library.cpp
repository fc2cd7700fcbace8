#include "brivane_host/plugin_library.h"

#include <cstring>

#include "dynamic_library.h"
#include "library_file_check.h"

namespace brivane_host {

namespace {

// A C++ cast between an object pointer and a function pointer is
// conditionally supported; copying the bits is defined on every platform we
// load libraries on (POSIX requires dlsym results to be callable this way).
template <class Fn>
Fn AsFunction(void* symbol) {
  static_assert(sizeof(Fn) == sizeof(void*));
  Fn function;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  if (path.empty()) {
    throw HostError("cannot load plug-in: empty path");
  }
  // Mapping a file cut short would end the process; it is refused first.
  CheckLibraryFile(path);
  std::string error;
  library_ = platform::OpenLibrary(path, &error);
  if (library_ == nullptr) {
    throw HostError("cannot load plug-in '" + path + "': " + error);
  }
  void* mainEntry = platform::FindSymbol(library_, "MainEntry");
  void* dataEntry = platform::FindSymbol(library_, "PluginDataEntryFunction2");
  if (mainEntry == nullptr || dataEntry == nullptr) {
    platform::CloseLibrary(library_);
    library_ = nullptr;
    throw HostError("plug-in '" + path + "' does not export " +
                    (mainEntry == nullptr ? "MainEntry" : "PluginDataEntryFunction2"));
  }
  mainEntry_ = AsFunction<MainEntryFn>(mainEntry);
  dataEntry_ = AsFunction<PluginDataEntryFn>(dataEntry);
}

PluginLibrary::~PluginLibrary() {
  if (library_ != nullptr) {
    platform::CloseLibrary(library_);
  }
}

}  // namespace brivane_host
