// Blocks of a frame range for render farms: `--chunk K/N` renders the K-th
// (from 0) of N contiguous blocks, so that every task of an array job runs
// the same command line and together they render every frame exactly once.
//
// Block k of N over `count` frames starting at `first` covers
//   first + floor(k * count / N)  to  first + floor((k + 1) * count / N) - 1,
// computed in 64 bits (count <= 2^31, N < 2^31: the product stays below 2^62).
// Blocks differ in size by at most one frame, the larger ones last. With more
// blocks than frames some blocks are empty; an empty block renders nothing.
//
// `--chunk auto` takes the block from a Slurm array task's environment:
//   K = SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN (MIN taken as 0 when unset),
//   N = SLURM_ARRAY_TASK_COUNT,
// which is right for any array of consecutive ids (--array=0-7, --array=1-8).
// An array with gaps or a step (--array=0,2,5, --array=0-14:2) is refused:
// its ids do not number the blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "values/value_parsing.h"

namespace brivane_cli {

struct ChunkChoice {
  int64_t index = 0;  // K, 0 <= K < N
  int64_t count = 1;  // N, 1 <= N <= INT32_MAX
  bool fromSlurm = false;
};

// The largest block count: Slurm's array ids are 32-bit too.
inline constexpr int64_t kMaxChunkCount = INT32_MAX;

// Looks up one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// "K/N" or "auto" (read from `environment`). Throws a usage CliError naming
// `flag`, or the variable that is missing or wrong.
ChunkChoice ParseChunk(const std::string& flag, const std::string& text, const EnvironmentLookup& environment);

// Block `chunk.index` of `chunk.count` over `range`; nullopt when it is empty.
std::optional<FrameRange> BlockOfRange(FrameRange range, const ChunkChoice& chunk);

// "3/8", as the user would write it.
std::string ChunkText(const ChunkChoice& chunk);


// Throws a usage CliError unless `out` names an image sequence: what `flag`
// (--chunk, --skip-existing) needs, since many tasks cannot share one video
// or one image. With `checksumAlone`, no --out at all is accepted too.
void RequireSequenceOutput(const std::string& flag, const std::optional<std::string>& out, bool checksumAlone);

// The line a block's task logs: "block 3/8 of frames 0-95: frames 36-47", or
// "... is empty: nothing to render".
std::string BlockNote(const ChunkChoice& chunk, FrameRange whole, const std::optional<FrameRange>& block);

}  // namespace brivane_cli
