#include "pending_file.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "cli_error.h"
#include "utf8_path.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

// Distinct temporary names within one process, and across processes by pid.
std::string UniqueTag() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

PendingFile::PendingFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  const fs::path target = Utf8Path(finalPath_);
  const fs::path name = target.filename();
  const std::string temporaryName =
      "." + Utf8Name(name.stem()) + ".partial-" + UniqueTag() + Utf8Name(name.extension());
  temporaryPath_ = Utf8Name(target.parent_path() / Utf8Path(temporaryName));
}

PendingFile::~PendingFile() {
  if (!done_) Discard();
}

void PendingFile::Commit() {
  std::error_code error;
  fs::rename(Utf8Path(temporaryPath_), Utf8Path(finalPath_), error);
  if (error) {
    Discard();
    throw CliError("cannot write '" + finalPath_ + "': " + error.message());
  }
  done_ = true;
}

void PendingFile::Discard() {
  std::error_code error;
  fs::remove(Utf8Path(temporaryPath_), error);
  done_ = true;
}

void RequireOutputFolder(const std::string& path) {
  const fs::path folder = Utf8Path(path).parent_path();
  if (folder.empty()) return;
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw CliError("output folder '" + Utf8Name(folder) + "' does not exist");
}

}  // namespace brivane_cli
