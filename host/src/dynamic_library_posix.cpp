#include <dlfcn.h>

#include "dynamic_library.h"

namespace brivane_host::platform {

void* OpenLibrary(const std::string& path, std::string* error) {
  // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace, as a
  // host loading several plug-ins would; RTLD_NOW reports missing symbols at
  // load time instead of at the first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "unknown loader error";
  }
  return library;
}

void* FindSymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(void* library) {
  dlclose(library);
}

}  // namespace brivane_host::platform
