#include "brivane_adapters/module_folder.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace brivane_adapters {

std::optional<std::string> LoadedModuleFolder() {
  Dl_info info{};
  static const int kAnchor = 0;  // an address inside the module this file is linked into
  if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  std::string self = info.dli_fname;
  char resolved[PATH_MAX];
  if (realpath(self.c_str(), resolved) != nullptr) self = resolved;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

}  // namespace brivane_adapters
