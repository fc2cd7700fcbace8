// FileCalls on Windows: the C runtime's descriptors over wide (UTF-16) names,
// and MoveFileExW for the rename, which replaces the old file and returns
// only once the move is on the disk.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "file_calls.h"
#include "utf8_path.h"

namespace brivane_cli {
namespace {

int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    default: return EIO;
  }
}

class WindowsFileCalls : public FileCalls {
 public:
  int Create(const std::string& path, int& handle) override {
    return Opened(::_wopen(Utf8Path(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE),
                  handle);
  }
  int OpenExisting(const std::string& path, int& handle) override {
    return Opened(::_wopen(Utf8Path(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT), handle);
  }
  int Write(int handle, const void* bytes, size_t size, size_t& written) override {
    written = 0;
    const unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    const int result = ::_write(handle, bytes, chunk);
    if (result < 0) return errno;
    written = static_cast<size_t>(result);
    return 0;
  }
  int Sync(int handle) override { return ::_commit(handle) == 0 ? 0 : errno; }
  int Close(int handle) override { return ::_close(handle) == 0 ? 0 : errno; }
  int Replace(const std::string& from, const std::string& to) override {
    return MoveFileExW(Utf8Path(from).c_str(), Utf8Path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ErrnoOfLastError();
  }
  // MOVEFILE_WRITE_THROUGH has already put the rename on the disk.
  int SyncFolder(const std::string&) override { return 0; }
  int Remove(const std::string& path) override { return ::_wunlink(Utf8Path(path).c_str()) == 0 ? 0 : errno; }

 private:
  static int Opened(int fd, int& handle) {
    handle = fd;
    return fd >= 0 ? 0 : errno;
  }
};

}  // namespace

FileCalls& SystemFileCalls() {
  static WindowsFileCalls calls;
  return calls;
}

}  // namespace brivane_cli
