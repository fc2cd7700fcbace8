#include "files/input_file.h"

namespace brivane_cli {
namespace {

const char* FileNoun(InputKind kind) { return kind == InputKind::kVideo ? "a video file" : "an image file"; }

}  // namespace

InputFile::~InputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void InputFile::Refuse(const std::string& path, InputKind kind, const char* what, bool throughLink) {
  throw NotAFileError(path, std::string(throughLink ? "a link to " : "") + what + ", not " + FileNoun(kind));
}

void InputFile::FailMissing(const std::string& path) {
  throw CliError("input file '" + path + "' does not exist");
}

void InputFile::Fail(const std::string& path, InputKind kind, const std::string& reason) {
  throw CliError(std::string("cannot read ") + (kind == InputKind::kVideo ? "video" : "image") + " '" + path +
                 "': " + reason);
}

}  // namespace brivane_cli
