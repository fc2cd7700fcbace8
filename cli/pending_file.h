// An output file that appears whole or not at all: it is written under a
// hidden temporary name in the same folder and renamed over the final name
// only once complete. Until then, destruction removes it.
#pragma once

#include <string>

namespace brivane_cli {

class PendingFile {
 public:
  // The temporary name keeps the final extension, so that format detection
  // by extension still works on it.
  explicit PendingFile(std::string finalPath);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temporaryPath() const { return temporaryPath_; }
  const std::string& finalPath() const { return finalPath_; }

  // Renames the temporary file to the final name; throws CliError on failure
  // (and removes the temporary file).
  void Commit();
  // Removes the temporary file if it exists.
  void Discard();

 private:
  std::string finalPath_;
  std::string temporaryPath_;
  bool done_ = false;
};

// Throws a CliError unless the folder that `path` would be written into exists.
void RequireOutputFolder(const std::string& path);

}  // namespace brivane_cli
