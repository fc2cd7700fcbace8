// FileCalls on POSIX: the plain system calls, each result passed on.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_calls.h"

namespace brivane_cli {
namespace {

class PosixFileCalls : public FileCalls {
 public:
  int Create(const std::string& path, int& handle) override {
    return Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), handle);
  }
  int OpenExisting(const std::string& path, int& handle) override {
    return Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC), handle);
  }
  int Write(int handle, const void* bytes, size_t size, size_t& written) override {
    written = 0;
    ssize_t result;
    do {
      result = ::write(handle, bytes, size);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return errno;
    written = static_cast<size_t>(result);
    return 0;
  }
  int Sync(int handle) override { return Retried([&] { return ::fsync(handle); }); }
  int Close(int handle) override {
    // Linux frees the descriptor even when close reports EINTR: never retry.
    return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
  }
  int Replace(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int SyncFolder(const std::string& folder) override {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = Retried([&] { return ::fsync(fd); });
    // Some file systems cannot flush a folder at all; their renames are as
    // durable as they get.
    if (error == EINVAL || error == ENOTSUP) error = 0;
    ::close(fd);
    return error;
  }
  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

 private:
  static int Opened(int fd, int& handle) {
    handle = fd;
    return fd >= 0 ? 0 : errno;
  }
  template <class Call>
  static int Retried(Call call) {
    while (call() != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
};

}  // namespace

FileCalls& SystemFileCalls() {
  static PosixFileCalls calls;
  return calls;
}

}  // namespace brivane_cli
