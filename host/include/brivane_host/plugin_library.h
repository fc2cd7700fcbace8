// Loads the plug-in by path as a real dynamic library and resolves its two
// exports by name, the way a compositing host does.
#pragma once

#include <string>

#include "abi/host_abi.h"
#include "brivane_host/host_error.h"

namespace brivane_host {

class PluginLibrary {
 public:
  // Loads the library at `path` and resolves MainEntry and
  // PluginDataEntryFunction2. Throws HostError with one line naming the path
  // and the cause when the file cannot be loaded or an export is missing.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  MainEntryFn mainEntry() const { return mainEntry_; }
  PluginDataEntryFn dataEntry() const { return dataEntry_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  void* library_ = nullptr;  // the platform's library handle
  MainEntryFn mainEntry_ = nullptr;
  PluginDataEntryFn dataEntry_ = nullptr;
};

}  // namespace brivane_host
