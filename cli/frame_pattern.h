// Image-sequence file names: a name with one frame-number placeholder,
// printf-style (%04d, %d) or a run of '#' (#### = four digits, zero-padded).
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

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string folder_;  // "" for the current folder, else ends in '/'
  std::string prefix_;  // file-name part before the placeholder
  std::string suffix_;
  int digits_ = 0;  // minimum width, zero-padded
};

}  // namespace brivane_cli
