// Reads the property list out of a Windows DLL file: resource "PIPL" 16000,
// US English, through the system's own resource calls. The library is mapped
// as data only, so none of its code runs.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the system's macros
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brivane_host/host_error.h"
#include "property_list_file.h"
#include "brivane_platform/win32_text.h"

namespace brivane_host::platform {

using brivane_platform::AbsolutePath;
using brivane_platform::DescribeError;
using brivane_platform::Widen;

namespace {

constexpr WORD kPropertyListId = 16000;
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

class DataFileModule {
 public:
  explicit DataFileModule(HMODULE module) : module_(module) {}
  ~DataFileModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DataFileModule(const DataFileModule&) = delete;
  DataFileModule& operator=(const DataFileModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

}  // namespace

std::vector<uint8_t> ReadPropertyListBytes(const std::string& libraryPath) {
  const std::string where = "cannot read the property list of '" + libraryPath + "': ";
  bool ok = false;
  const std::wstring widePath = Widen(libraryPath, &ok);
  if (libraryPath.empty()) throw HostError(where + "empty path");
  if (!ok) throw HostError(where + "the path is not valid UTF-8");

  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DataFileModule module(LoadLibraryExW(AbsolutePath(widePath).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  const DWORD openError = GetLastError();
  SetErrorMode(previousMode);
  if (module.get() == nullptr) throw HostError(where + DescribeError(openError));

  HRSRC info = FindResourceExW(module.get(), L"PIPL", MAKEINTRESOURCEW(kPropertyListId), kUsEnglish);
  if (info == nullptr) {
    throw HostError(where + "the library has no resource PIPL 16000 in language 1033");
  }
  const DWORD size = SizeofResource(module.get(), info);
  HGLOBAL loaded = LoadResource(module.get(), info);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) throw HostError(where + DescribeError(GetLastError()));

  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace brivane_host::platform
