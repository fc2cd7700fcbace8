// InputFile on Windows: the name's attributes first (a folder), then
// CreateFileW, which never waits, and the handle's type: only a file on a
// disk is read, not a name the system keeps for a device (NUL, CON, COM1)
// nor a pipe.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "files/input_file.h"
#include "platform/utf8_path.h"

namespace brivane_cli {
namespace {

std::string LastErrorText() {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 ? Utf8Name(std::filesystem::path(std::wstring(text, length))) : "unknown error";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

}  // namespace

InputFile::InputFile(const std::string& path, InputKind kind) : path_(path) {
  const std::wstring name = Utf8Path(path).native();
  // A folder does not open as a file at all; whatever else the name is, the
  // handle tells (a device's name may have no attributes of its own).
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    Refuse(path, kind, "a folder", (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (IsMissing(GetLastError())) FailMissing(path);
    Fail(path, kind, LastErrorText());
  }
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(handle);
    Refuse(path, kind, type == FILE_TYPE_PIPE ? "a pipe" : "a device", false);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    Fail(path, kind, "no file descriptor is left");
  }
  stream_ = _fdopen(fd, "rb");
  if (stream_ == nullptr) {
    _close(fd);
    Fail(path, kind, "no file stream is left");
  }
}

}  // namespace brivane_cli
