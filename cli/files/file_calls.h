// The few file-system calls an output makes, behind one small interface so
// that tests can make any one of them fail (a full disk at the k-th write, a
// flush that fails) without filling a disk. Each returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <string>

namespace brivane_cli {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  // Creates `path`, which must not exist, for writing.
  virtual int Create(const std::string& path, int& handle) = 0;
  // Opens the existing `path` for writing, keeping its content.
  virtual int OpenExisting(const std::string& path, int& handle) = 0;
  // Writes some of `bytes` and says how many in `written`.
  virtual int Write(int handle, const void* bytes, size_t size, size_t& written) = 0;
  // Sends what was written to the disk.
  virtual int Sync(int handle) = 0;
  virtual int Close(int handle) = 0;
  // Renames `from` over `to`, replacing it.
  virtual int Replace(const std::string& from, const std::string& to) = 0;
  // Sends the folder's entries (a rename) to the disk; "." when empty.
  virtual int SyncFolder(const std::string& folder) = 0;
  virtual int Remove(const std::string& path) = 0;
};

// The operating system's calls.
FileCalls& SystemFileCalls();

// The calls outputs use: the system's, unless a test has put others in place.
FileCalls& CurrentFileCalls();

// Puts `calls` in place for the object's lifetime (tests only).
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls& calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls* previous_;
};

// The text of an errno value, as the operating system words it.
std::string ErrorText(int error);

}  // namespace brivane_cli
