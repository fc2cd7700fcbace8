// FileCalls on Windows: the C runtime's descriptors over wide (UTF-16) names,
// written and flushed through their system handles, and MoveFileExW for the
// rename, which replaces the old file and returns only once the move is on
// the disk. Every failure is told by the system's own error code.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "files/file_calls.h"
#include "platform/utf8_path.h"
#include "platform/windows_errors.h"

namespace brivane_cli {
namespace {

int ErrnoOfLastError() { return ErrnoOfWindowsError(GetLastError()); }

// The runtime's calls keep the system's code of a failure in _doserrno,
// which nothing clears: it is cleared before each call.
template <class Call>
int RuntimeCall(Call call) {
  _doserrno = 0;
  return call();
}

int ErrnoOfRuntimeFailure() {
  const unsigned long code = _doserrno;
  return code != 0 ? ErrnoOfWindowsError(static_cast<uint32_t>(code)) : errno;
}

class WindowsFileCalls : public FileCalls {
 public:
  int Create(const std::string& path, int& handle) override {
    const std::wstring name = Utf8Path(path).native();
    return Opened(RuntimeCall([&] {
                    return ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                    _S_IREAD | _S_IWRITE);
                  }),
                  handle);
  }
  int OpenExisting(const std::string& path, int& handle) override {
    const std::wstring name = Utf8Path(path).native();
    return Opened(RuntimeCall([&] { return ::_wopen(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT); }), handle);
  }
  int Write(int handle, const void* bytes, size_t size, size_t& written) override {
    written = 0;
    const DWORD chunk = size > INT_MAX ? INT_MAX : static_cast<DWORD>(size);
    DWORD done = 0;
    if (WriteFile(SystemHandle(handle), bytes, chunk, &done, nullptr) == 0) return ErrnoOfLastError();
    written = done;
    return 0;
  }
  int Sync(int handle) override { return FlushFileBuffers(SystemHandle(handle)) != 0 ? 0 : ErrnoOfLastError(); }
  int Close(int handle) override {
    return RuntimeCall([&] { return ::_close(handle); }) == 0 ? 0 : ErrnoOfRuntimeFailure();
  }
  int Replace(const std::string& from, const std::string& to) override {
    return MoveFileExW(Utf8Path(from).c_str(), Utf8Path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ErrnoOfLastError();
  }
  // MOVEFILE_WRITE_THROUGH has already put the rename on the disk.
  int SyncFolder(const std::string&) override { return 0; }
  int Remove(const std::string& path) override {
    const std::wstring name = Utf8Path(path).native();
    return RuntimeCall([&] { return ::_wunlink(name.c_str()); }) == 0 ? 0 : ErrnoOfRuntimeFailure();
  }

 private:
  static int Opened(int fd, int& handle) {
    handle = fd;
    return fd >= 0 ? 0 : ErrnoOfRuntimeFailure();
  }
  static HANDLE SystemHandle(int handle) { return reinterpret_cast<HANDLE>(::_get_osfhandle(handle)); }
};

}  // namespace

FileCalls& SystemFileCalls() {
  static WindowsFileCalls calls;
  return calls;
}

}  // namespace brivane_cli
