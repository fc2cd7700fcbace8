#include "frames/frame_pattern.h"

#include <algorithm>
#include <filesystem>

#include "platform/cli_error.h"
#include "platform/utf8_path.h"
#include "values/value_parsing.h"

namespace brivane_cli {
namespace {

struct Placeholder {
  size_t at = 0;
  size_t length = 0;
  int digits = 0;
};

// Every placeholder in a file name: %d, %0Nd, or a run of '#'; %% is a '%'.
std::vector<Placeholder> Placeholders(const std::string& name) {
  std::vector<Placeholder> found;
  for (size_t i = 0; i < name.size();) {
    if (name.compare(i, 2, "%%") == 0) {
      i += 2;
      continue;
    }
    if (name[i] == '#') {
      size_t end = i;
      while (end < name.size() && name[end] == '#') ++end;
      found.push_back({i, end - i, static_cast<int>(end - i)});
      i = end;
      continue;
    }
    if (name[i] == '%') {
      size_t end = i + 1;
      int digits = 0;
      if (end < name.size() && name[end] == '0') {
        ++end;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9' && digits < 100)
          digits = digits * 10 + (name[end++] - '0');
      }
      if (end < name.size() && name[end] == 'd') {
        found.push_back({i, end + 1 - i, digits});
        i = end + 1;
        continue;
      }
    }
    ++i;
  }
  return found;
}

// The literal text of a part of a pattern, around its placeholder.
std::string Unescaped(const std::string& part) {
  std::string text;
  for (size_t i = 0; i < part.size(); ++i) {
    text.push_back(part[i]);
    if (part.compare(i, 2, "%%") == 0) ++i;
  }
  return text;
}

bool ExactlyTheSame(const std::string& a, const std::string& b) { return a == b; }

}  // namespace

std::optional<FramePattern> FramePattern::Find(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\");  // either separator ends the folder
#else
  const size_t slash = path.find_last_of('/');
#endif
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::vector<Placeholder> found = Placeholders(name);
  if (found.empty()) return std::nullopt;
  if (found.size() > 1)
    throw UsageError("'" + path + "' has more than one frame-number placeholder (%04d or ####)");
  FramePattern pattern;
  pattern.text_ = path;
  pattern.folder_ = folder;
  pattern.prefix_ = Unescaped(name.substr(0, found[0].at));
  pattern.suffix_ = Unescaped(name.substr(found[0].at + found[0].length));
  pattern.digits_ = found[0].digits;
  return pattern;
}

std::string FramePattern::Format(int32_t frame) const {
  std::string number = std::to_string(frame);
  if (static_cast<int>(number.size()) < digits_) number.insert(0, static_cast<size_t>(digits_) - number.size(), '0');
  return folder_ + prefix_ + number + suffix_;
}

std::optional<int32_t> FramePattern::FrameNamed(const std::string& name, SameName sameName) const {
  // A name of the other case, where the file system ignores case, has its
  // digits where this pattern's are.
  if (name.size() <= prefix_.size() + suffix_.size()) return std::nullopt;
  const std::string digits = name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int64_t frame = 0;
  if (!ParseInteger(digits, frame) || frame > INT32_MAX) return std::nullopt;
  // Only names this pattern would write: plate.01.png is not frame 1 of plate.%04d.png.
  if (!sameName(Format(static_cast<int32_t>(frame)), folder_ + name)) return std::nullopt;
  return static_cast<int32_t>(frame);
}

std::vector<int32_t> FramePattern::ExistingFrames() const {
  namespace fs = std::filesystem;
  std::vector<int32_t> frames;
  std::error_code error;
  const fs::path folder = folder_.empty() ? fs::path(".") : Utf8Path(folder_);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (const std::optional<int32_t> frame = FrameNamed(Utf8Name(it->path().filename()), ExactlyTheSame))
      frames.push_back(*frame);
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

}  // namespace brivane_cli
