#include "frames/output_over_input.h"

#include <filesystem>
#include <map>
#include <set>

#include "platform/cli_error.h"
#include "files/file_identity.h"
#include "frames/frame_pattern.h"
#include "platform/utf8_path.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

namespace fs = std::filesystem;

bool Within(int32_t frame, const std::optional<FrameRange>& frames) {
  return !frames || (frame >= frames->first && frame <= frames->last);
}

// The files a run reads, by identity; by resolved path where the identity
// cannot be told.
class InputFiles {
 public:
  void Add(const std::string& name) {
    if (const std::optional<FileIdentity> identity = IdentityOf(name)) byIdentity_.emplace(*identity, name);
    else byPath_.emplace(ResolvedPath(name), name);
  }

  // The input file that `name` is, if it is one.
  const std::string* Find(const std::string& name) const {
    if (const std::optional<FileIdentity> identity = IdentityOf(name)) {
      if (const auto found = byIdentity_.find(*identity); found != byIdentity_.end()) return &found->second;
    }
    if (byPath_.empty()) return nullptr;
    const auto found = byPath_.find(ResolvedPath(name));
    return found != byPath_.end() ? &found->second : nullptr;
  }

 private:
  static std::string ResolvedPath(const std::string& name) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(Utf8Path(name), error);
    return Utf8Name(error ? fs::absolute(Utf8Path(name), error).lexically_normal() : resolved);
  }

  std::map<FileIdentity, std::string> byIdentity_;
  std::map<std::string, std::string> byPath_;
};

[[noreturn]] void Refuse(const std::string& out, const std::string& written, const std::string& read) {
  std::string line = "--out '" + out + "' would replace the input";
  line += written == read ? " file '" + read + "'" : ": '" + written + "' is the input file '" + read + "'";
  throw UsageError(line + "; write the output under another name");
}

}  // namespace

void RefuseOutputOverInput(const std::optional<std::string>& input, const std::optional<std::string>& out,
                           std::optional<FrameRange> frames) {
  if (!input || !out || input->empty() || out->empty()) return;
  InputFiles read;
  if (const std::optional<FramePattern> pattern = FramePattern::Find(*input)) {
    const std::vector<int32_t> existing = pattern->ExistingFrames();
    if (existing.empty()) return;  // nothing to read: the input says so itself
    if (!frames) frames = FrameRange{existing.front(), existing.back()};
    for (const int32_t frame : existing)
      if (Within(frame, frames)) read.Add(pattern->Format(frame));
  } else {
    read.Add(*input);
    if (!frames && !IsVideoInputName(*input)) frames = FrameRange{0, 0};
  }

  const std::optional<FramePattern> pattern = FramePattern::Find(*out);
  if (!pattern) {
    if (const std::string* file = read.Find(*out)) Refuse(*out, *out, *file);
    return;
  }
  // Only the names already there can be input files: the folder is listed
  // once, rather than each frame of a range of any length looked up. The
  // first frame in the range that would replace one is named.
  std::optional<std::pair<int32_t, std::string>> first;
  std::error_code error;
  const fs::path folder = pattern->folder().empty() ? fs::path(".") : Utf8Path(pattern->folder());
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8Name(it->path().filename());
    const std::optional<int32_t> frame = pattern->FrameNamed(name, SameEntryName);
    if (!frame || !Within(*frame, frames)) continue;
    if (first && first->first < *frame) continue;
    if (const std::string* file = read.Find(pattern->folder() + name)) first.emplace(*frame, *file);
  }
  if (first) Refuse(*out, pattern->Format(first->first), first->second);
}

}  // namespace brivane_cli
