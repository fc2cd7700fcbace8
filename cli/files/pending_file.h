// An output file that appears whole or not at all. It is written under a
// hidden temporary name in the same folder; every write, the flush to disk
// and the close are checked; only then is it renamed over the final name and
// the folder flushed. On any failure, and on destruction before that, the
// temporary file is removed. Its name is registered for a run that a second
// signal ends at once (cleanup_registry.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cleanup_registry.h"

namespace brivane_cli {

class PendingFile {
 public:
  // The temporary name keeps the final extension, so that a program that
  // picks the format by extension still can, and stays within the 255-unit
  // limit on a name, however long the final one. Nothing is created yet.
  explicit PendingFile(std::string finalPath);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temporaryPath() const { return temporaryPath_; }
  const std::string& finalPath() const { return finalPath_; }

  // Writes `bytes` as the whole file and commits it. Throws a CliError
  // naming the final path on any failure, leaving the old file as it was.
  void WriteAndCommit(const uint8_t* bytes, size_t size);
  // Commits a temporary file that another program has written: flushes it
  // to disk first. Throws as WriteAndCommit does.
  void Commit();
  // Removes the temporary file if it exists.
  void Discard();

 private:
  [[noreturn]] void Fail(const std::string& reason);
  void Publish();  // the rename and the folder flush

  std::string finalPath_;
  std::string temporaryPath_;
  TemporaryPathSlot registered_;
  bool done_ = false;
};

// Throws a CliError unless the folder that `path` would be written into
// exists; the message says what is there instead (nothing, a file, a
// dangling link, a loop of links).
void RequireOutputFolder(const std::string& path);

}  // namespace brivane_cli
