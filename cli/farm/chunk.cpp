#include "farm/chunk.h"

#include <cstdlib>

#include "platform/cli_error.h"
#include "frames/frame_pattern.h"
#include "video/video_io.h"

namespace brivane_cli {
namespace {

// A whole number from 0 that fits the block numbering, or a usage error
// naming the variable.
int64_t SlurmNumber(const EnvironmentLookup& environment, const std::string& name, bool required,
                    int64_t fallback) {
  const std::optional<std::string> text = environment(name);
  if (!text) {
    if (required)
      throw UsageError("--chunk auto: " + name + " is not set (is this a task of a Slurm array job?)");
    return fallback;
  }
  int64_t value = 0;
  if (!ParseInteger(*text, value) || value < 0 || value > kMaxChunkCount)
    throw UsageError("--chunk auto: " + name + " is '" + *text + "', " +
                     (IsWholeNumberText(*text) ? "out of range: " : "not a whole number: ") + "it must be from 0 to " +
                     std::to_string(kMaxChunkCount));
  return value;
}

ChunkChoice ChunkFromSlurm(const EnvironmentLookup& environment) {
  const int64_t id = SlurmNumber(environment, "SLURM_ARRAY_TASK_ID", true, 0);
  const int64_t count = SlurmNumber(environment, "SLURM_ARRAY_TASK_COUNT", true, 0);
  const int64_t min = SlurmNumber(environment, "SLURM_ARRAY_TASK_MIN", false, 0);
  const int64_t step = SlurmNumber(environment, "SLURM_ARRAY_TASK_STEP", false, 1);
  if (count < 1) throw UsageError("--chunk auto: SLURM_ARRAY_TASK_COUNT is 0; an array has at least one task");
  if (step != 1)
    throw UsageError("--chunk auto: the array's ids go in steps of " + std::to_string(step) +
                     " (SLURM_ARRAY_TASK_STEP); submit consecutive ids such as --array=0-" +
                     std::to_string(count - 1));
  // --array=0,2,5 has 3 tasks but ids up to 5: they do not number blocks.
  const int64_t max = SlurmNumber(environment, "SLURM_ARRAY_TASK_MAX", false, min + count - 1);
  if (max - min + 1 != count)
    throw UsageError("--chunk auto: the array's ids " + std::to_string(min) + "-" + std::to_string(max) +
                     " are not " + std::to_string(count) + " consecutive ids (SLURM_ARRAY_TASK_COUNT); submit " +
                     "consecutive ids such as --array=0-" + std::to_string(count - 1));
  if (id < min || id - min >= count)
    throw UsageError("--chunk auto: SLURM_ARRAY_TASK_ID " + std::to_string(id) + " is outside the array's " +
                     std::to_string(count) + " ids from " + std::to_string(min));
  return {id - min, count, true};
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ChunkChoice ParseChunk(const std::string& flag, const std::string& text, const EnvironmentLookup& environment) {
  if (text == "auto") return ChunkFromSlurm(environment);
  const size_t slash = text.find('/');
  int64_t index = 0, count = 0;
  if (slash == std::string::npos || !ParseInteger(text.substr(0, slash), index) ||
      !ParseInteger(text.substr(slash + 1), count))
    throw UsageError(flag + " '" + text + "' is not K/N (block K of N, K from 0) nor auto");
  if (count < 1 || count > kMaxChunkCount)
    throw UsageError(flag + " '" + text + "': the block count N must be from 1 to " + std::to_string(kMaxChunkCount));
  if (index < 0 || index >= count)
    throw UsageError(flag + " '" + text + "': the block number K must be from 0 to N-1 = " +
                     std::to_string(count - 1));
  return {index, count, false};
}

std::optional<FrameRange> BlockOfRange(FrameRange range, const ChunkChoice& chunk) {
  const int64_t frames = int64_t{range.last} - range.first + 1;
  const int64_t begin = range.first + chunk.index * frames / chunk.count;
  const int64_t end = range.first + (chunk.index + 1) * frames / chunk.count;  // one past the block
  if (begin == end) return std::nullopt;
  return FrameRange{static_cast<int32_t>(begin), static_cast<int32_t>(end - 1)};
}

std::string ChunkText(const ChunkChoice& chunk) {
  return std::to_string(chunk.index) + "/" + std::to_string(chunk.count);
}

void RequireSequenceOutput(const std::string& flag, const std::optional<std::string>& out, bool checksumAlone) {
  const std::string example = "an image-sequence --out such as name.%04d.png";
  if (!out) {
    if (checksumAlone) return;
    throw UsageError(flag + " needs " + example + (flag == "--chunk" ? " (or --checksum alone)" : ""));
  }
  if (FramePattern::Find(*out)) return;
  if (IsVideoOutputName(*out))
    throw UsageError(flag + " needs " + example + ", not the video '" + *out +
                     "': one video cannot be written by many tasks (join the frames with brivane assemble)");
  throw UsageError(flag + " needs " + example + ", not the single image '" + *out + "'");
}

std::string BlockNote(const ChunkChoice& chunk, FrameRange whole, const std::optional<FrameRange>& block) {
  std::string note = "block " + ChunkText(chunk) + " of frames " + std::to_string(whole.first) + "-" +
                     std::to_string(whole.last);
  if (!block) return note + " is empty: nothing to render";
  return note + ": frames " + std::to_string(block->first) + "-" + std::to_string(block->last);
}

}  // namespace brivane_cli
