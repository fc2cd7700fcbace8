// The runtime's stat gives no file number on Windows: the volume and the
// file index come from the file's handle, opened with no access at all.
#include <windows.h>

#include "files/file_identity.h"
#include "platform/utf8_path.h"

namespace brivane_cli {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
  const HANDLE file = CreateFileW(Utf8Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// NTFS compares names as the system's ordinal comparison ignoring case does.
bool SameEntryName(const std::string& a, const std::string& b) {
  const std::wstring wideA = Utf8Path(a).native(), wideB = Utf8Path(b).native();
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace brivane_cli
