// An input file (an image, a frame, a video) opened for reading only when it
// is a regular file. A FIFO at its name would make the open wait for a writer
// that never comes, and a device such as /dev/zero never ends: such a name,
// or a link to one, is refused by name before anything reads it. The open
// never waits, and the check is made again on the opened descriptor, so a
// name swapped for a FIFO in between is still refused. Readers then read
// through this object, never by the name, which may by then name another file.
#pragma once

#include <cstdio>
#include <string>

#include "platform/cli_error.h"

namespace brivane_cli {

// What the file should hold, for the messages.
enum class InputKind { kImage, kVideo };

// A name that stands for something other than a file: a folder, a FIFO, a
// device or a socket. Never to be read, nor taken for a missing file.
class NotAFileError : public CliError {
 public:
  // `standing` is what stands at the name: "a FIFO (named pipe), not an image file".
  NotAFileError(const std::string& path, const std::string& standing)
      : CliError("input '" + path + "' is " + standing), standing_(standing) {}
  const std::string& standing() const { return standing_; }

 private:
  std::string standing_;
};

class InputFile {
 public:
  // Throws a NotAFileError when `path` is not a regular file, and a CliError
  // naming it when it is missing or cannot be opened.
  InputFile(const std::string& path, InputKind kind);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }
  // The open file, for reading from its start (callers seek there).
  FILE* stream() const { return stream_; }
#ifndef _WIN32
  int descriptor() const;
  // A name of the open file itself (/proc/self/fd/N), for a library that
  // only opens files by name: it reaches this file whatever `path` names by now.
  std::string DescriptorName() const;
#endif

 private:
  // `what` is what stands at the name ("a FIFO (named pipe)").
  [[noreturn]] static void Refuse(const std::string& path, InputKind kind, const char* what, bool throughLink);
  [[noreturn]] static void FailMissing(const std::string& path);
  [[noreturn]] static void Fail(const std::string& path, InputKind kind, const std::string& reason);

  std::string path_;
  FILE* stream_ = nullptr;
};

}  // namespace brivane_cli
