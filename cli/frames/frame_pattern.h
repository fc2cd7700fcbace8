// Image-sequence file names: a name with one frame-number placeholder,
// printf-style (%04d, %d) or a run of '#' (#### = four digits, zero-padded).
// As in printf, %% in a pattern stands for one '%': a%%b.%04d.png names
// a%b.0007.png. A name without a placeholder is a plain name, %% and all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivane_cli {

class FramePattern {
 public:
  // The pattern in `path`'s file name, if it has exactly one placeholder.
  // Throws a CliError for a file name with more than one.
  static std::optional<FramePattern> Find(const std::string& path);

  // The file name of frame `frame`.
  std::string Format(int32_t frame) const;

  // The frames whose files exist in the pattern's folder, ascending.
  std::vector<int32_t> ExistingFrames() const;

  // The frame whose file `fileName` (a name in the pattern's folder) is, if
  // any. `sameName` says whether two names in the folder name one entry.
  using SameName = bool (*)(const std::string&, const std::string&);
  std::optional<int32_t> FrameNamed(const std::string& fileName, SameName sameName) const;

  const std::string& text() const { return text_; }
  // "" for the current folder, else ending in the separator.
  const std::string& folder() const { return folder_; }

 private:
  std::string text_;
  std::string folder_;  // "" for the current folder, else ends in '/'
  std::string prefix_;  // file-name part before the placeholder
  std::string suffix_;
  int digits_ = 0;  // minimum width, zero-padded
};

}  // namespace brivane_cli
