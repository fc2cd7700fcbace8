#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the system's macros
#endif
#include <windows.h>

#include <cstring>
#include <string>

#include "dynamic_library.h"
#include "brivane_platform/win32_text.h"

namespace brivane_host::platform {

using brivane_platform::AbsolutePath;
using brivane_platform::DescribeError;
using brivane_platform::Widen;

void* OpenLibrary(const std::string& path, std::string* error) {
  bool ok = false;
  const std::wstring widePath = Widen(path, &ok);
  if (!ok) {
    *error = "the path is not valid UTF-8";
    return nullptr;
  }
  // LOAD_WITH_ALTERED_SEARCH_PATH resolves the plug-in's own dependencies from
  // its folder, as a host loading from a plug-in folder does. No error box: a
  // failure comes back as a code, never as a dialog waiting for a user.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module =
      LoadLibraryExW(AbsolutePath(widePath).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = GetLastError();
  SetErrorMode(previousMode);
  if (module == nullptr) {
    *error = DescribeError(code);
  }
  return static_cast<void*>(module);
}

void* FindSymbol(void* library, const char* name) {
  FARPROC procedure = GetProcAddress(static_cast<HMODULE>(library), name);
  // Callers turn the address back into the export's own function type.
  void* symbol = nullptr;
  static_assert(sizeof procedure == sizeof symbol);
  std::memcpy(&symbol, &procedure, sizeof symbol);
  return symbol;
}

void CloseLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace brivane_host::platform
