#include "pending_file.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "cli_error.h"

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
  const fs::path target(finalPath_);
  const fs::path name = target.filename();
  const std::string temporaryName =
      "." + name.stem().string() + ".partial-" + UniqueTag() + name.extension().string();
  temporaryPath_ = (target.parent_path() / temporaryName).string();
}

PendingFile::~PendingFile() {
  if (!done_) Discard();
}

void PendingFile::Commit() {
  std::error_code error;
  fs::rename(temporaryPath_, finalPath_, error);
  if (error) {
    Discard();
    throw CliError("cannot write '" + finalPath_ + "': " + error.message());
  }
  done_ = true;
}

void PendingFile::Discard() {
  std::error_code error;
  fs::remove(temporaryPath_, error);
  done_ = true;
}

void RequireOutputFolder(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) return;
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw CliError("output folder '" + folder.string() + "' does not exist");
}

}  // namespace brivane_cli
