#include "pending_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "cli_error.h"
#include "file_calls.h"
#include "utf8_path.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

// Small writes, so that a disk that fills part-way fails part-way.
constexpr size_t kWriteChunk = 64 * 1024;

// Distinct temporary names within one process, and across processes by pid.
std::string UniqueTag() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

std::string TemporaryPathFor(const std::string& finalPath) {
  const fs::path target = Utf8Path(finalPath);
  const fs::path name = target.filename();
  const std::string temporaryName =
      "." + Utf8Name(name.stem()) + ".partial-" + UniqueTag() + Utf8Name(name.extension());
  return Utf8Name(target.parent_path() / Utf8Path(temporaryName));
}

std::string FolderOf(const std::string& path) { return Utf8Name(Utf8Path(path).parent_path()); }

}  // namespace

PendingFile::PendingFile(std::string finalPath)
    : finalPath_(std::move(finalPath)),
      temporaryPath_(TemporaryPathFor(finalPath_)),
      registered_(temporaryPath_.c_str()) {}

PendingFile::~PendingFile() {
  if (!done_) Discard();
}

void PendingFile::WriteAndCommit(const uint8_t* bytes, size_t size) {
  FileCalls& calls = CurrentFileCalls();
  int handle = -1;
  if (const int error = calls.Create(temporaryPath_, handle); error != 0) Fail(ErrorText(error));
  int error = 0;
  for (size_t at = 0; at < size && error == 0;) {
    size_t written = 0;
    error = calls.Write(handle, bytes + at, std::min(kWriteChunk, size - at), written);
    if (error == 0 && written == 0) error = EIO;  // no progress, no reason given
    at += written;
  }
  if (error == 0) error = calls.Sync(handle);
  const int closeError = calls.Close(handle);
  if (error == 0) error = closeError;
  if (error != 0) Fail(ErrorText(error));
  Publish();
}

void PendingFile::Commit() {
  FileCalls& calls = CurrentFileCalls();
  int handle = -1;
  if (const int error = calls.OpenExisting(temporaryPath_, handle); error != 0) Fail(ErrorText(error));
  const int error = calls.Sync(handle);
  const int closeError = calls.Close(handle);
  if (error != 0 || closeError != 0) Fail(ErrorText(error != 0 ? error : closeError));
  Publish();
}

void PendingFile::Publish() {
  FileCalls& calls = CurrentFileCalls();
  if (const int error = calls.Replace(temporaryPath_, finalPath_); error != 0) Fail(ErrorText(error));
  done_ = true;
  // The new file is in place and whole; only its name may not yet be on the
  // disk. Still a failure to report: a crash now could bring the old one back.
  if (const int error = calls.SyncFolder(FolderOf(finalPath_)); error != 0)
    throw CliError("cannot write '" + finalPath_ + "': its folder cannot be flushed to disk: " + ErrorText(error));
}

void PendingFile::Fail(const std::string& reason) {
  Discard();
  throw CliError("cannot write '" + finalPath_ + "': " + reason);
}

void PendingFile::Discard() {
  CurrentFileCalls().Remove(temporaryPath_);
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
