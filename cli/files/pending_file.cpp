#include "files/pending_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/cli_error.h"
#include "files/file_calls.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"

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

// The longest start of `utf8` of at most `bytes` bytes, cut between characters.
std::string CutToBytes(const std::string& utf8, size_t bytes) {
  if (utf8.size() <= bytes) return utf8;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

// ".NAME.partial-TAG.EXT": hidden, unique, and of the final extension for a
// program that picks the format by it. A name so long that this would pass
// 255 bytes keeps only its start, followed by a digest of the whole name, so
// that two long names still get two temporary names. Bytes are counted on
// Windows too: NTFS counts 255 UTF-16 units, never fewer than the UTF-8
// bytes, and under Wine the host's file system counts bytes.
std::string TemporaryPathFor(const std::string& finalPath) {
  constexpr size_t kMaxNameBytes = 255;
  constexpr size_t kMaxKeptExtension = 32;
  const fs::path target = Utf8Path(finalPath);
  const std::string stem = Utf8Name(target.filename().stem()), tag = ".partial-" + UniqueTag();
  std::string extension = Utf8Name(target.filename().extension());
  std::string name = "." + stem + tag + extension;
  if (name.size() > kMaxNameBytes) {
    const std::string whole = Utf8Name(target.filename());
    const std::string digest =
        "~" + Sha256Hex({reinterpret_cast<const uint8_t*>(whole.data()), whole.size()}).substr(0, 16);
    if (extension.size() > kMaxKeptExtension) extension.clear();
    name = "." + CutToBytes(stem, kMaxNameBytes - (1 + digest.size() + tag.size() + extension.size())) + digest +
           tag + extension;
  }
  return Utf8Name(target.parent_path() / Utf8Path(name));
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
  const std::string name = "output folder '" + Utf8Name(folder) + "'";
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::is_directory(status)) return;
  if (error == std::errc::too_many_symbolic_link_levels)
    throw CliError(name + " is a loop of symbolic links (or too many links deep)");
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    throw CliError(name + " cannot be reached: " + error.message());
  if (fs::exists(status)) throw CliError(name + " is not a folder");
  if (fs::is_symlink(fs::symlink_status(folder, error)))
    throw CliError(name + " is a symbolic link to a folder that does not exist");
  throw CliError(name + " does not exist");
}

}  // namespace brivane_cli
