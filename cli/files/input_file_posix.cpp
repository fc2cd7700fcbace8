// InputFile on POSIX: a look at the name first, so that a device is never
// even opened (opening some has effects of its own), then a non-blocking
// open and the same look at the descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/input_file.h"

namespace brivane_cli {
namespace {

// What a name that is not a regular file stands for; null for a regular file.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool IsLink(const std::string& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
}

}  // namespace

InputFile::InputFile(const std::string& path, InputKind kind) : path_(path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) FailMissing(path);  // a dangling link too
    Fail(path, kind, std::strerror(errno));
  }
  if (const char* what = NotAFile(named.st_mode)) Refuse(path, kind, what, IsLink(path));

  // Non-blocking: should a FIFO have taken the name since, the open returns
  // at once instead of waiting for a writer, and the look below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) FailMissing(path);
    Fail(path, kind, std::strerror(errno));
  }
  struct stat opened {};
  const int statError = ::fstat(fd, &opened) == 0 ? 0 : errno;
  const char* what = statError == 0 ? NotAFile(opened.st_mode) : nullptr;
  if (statError == 0 && what == nullptr) {
    // A regular file's reads never wait; readers expect the usual mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    stream_ = ::fdopen(fd, "rb");
  }
  if (stream_ == nullptr) {
    const int error = statError != 0 ? statError : errno;
    ::close(fd);
    if (what != nullptr) Refuse(path, kind, what, IsLink(path));
    Fail(path, kind, std::strerror(error));
  }
}

int InputFile::descriptor() const { return ::fileno(stream_); }

std::string InputFile::DescriptorName() const { return "/proc/self/fd/" + std::to_string(descriptor()); }

}  // namespace brivane_cli
