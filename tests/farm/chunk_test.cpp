// The block split of --chunk and the reading of a Slurm array task's
// environment, as tables of cases.
#include <gtest/gtest.h>

#include <map>

#include "farm/chunk.h"
#include "platform/cli_error.h"

namespace brivane_cli {
namespace {

TEST(ChunkTest, BlocksAreContiguousNearEqualAndCoverTheRange) {
  struct Case {
    FrameRange range;
    int64_t index, count;
    std::optional<FrameRange> block;
  };
  const Case cases[] = {
      {{0, 95}, 0, 8, FrameRange{0, 11}},
      {{0, 95}, 3, 8, FrameRange{36, 47}},
      {{0, 95}, 7, 8, FrameRange{84, 95}},
      {{10, 19}, 0, 3, FrameRange{10, 12}},  // 10 frames in 3: 3, 3, 4, the larger last
      {{10, 19}, 1, 3, FrameRange{13, 15}},
      {{10, 19}, 2, 3, FrameRange{16, 19}},
      {{5, 5}, 0, 1, FrameRange{5, 5}},
      {{0, 2}, 0, 5, std::nullopt},  // more blocks than frames: some are empty
      {{0, 2}, 1, 5, FrameRange{0, 0}},
      {{0, 2}, 2, 5, std::nullopt},
      {{0, 2}, 3, 5, FrameRange{1, 1}},
      {{0, 2}, 4, 5, FrameRange{2, 2}},
      // 2^31 frames: k * count reaches 2^62, beyond 32 bits.
      {{0, INT32_MAX}, 0, 2, FrameRange{0, 1073741823}},
      {{0, INT32_MAX}, 1, 2, FrameRange{1073741824, INT32_MAX}},
      {{0, INT32_MAX}, kMaxChunkCount - 1, kMaxChunkCount, FrameRange{2147483646, INT32_MAX}},
      {{0, INT32_MAX}, 0, kMaxChunkCount, FrameRange{0, 0}},
      {{INT32_MAX, INT32_MAX}, 0, 2, std::nullopt},
      {{INT32_MAX, INT32_MAX}, 1, 2, FrameRange{INT32_MAX, INT32_MAX}},
      {{0, 9}, 0, kMaxChunkCount, std::nullopt},  // what slurm-render.sh's check relies on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.range.first) + "-" + std::to_string(c.range.last) + " block " +
                 std::to_string(c.index) + "/" + std::to_string(c.count));
    const std::optional<FrameRange> block = BlockOfRange(c.range, {c.index, c.count});
    ASSERT_EQ(block.has_value(), c.block.has_value());
    if (block) {
      EXPECT_EQ(block->first, c.block->first);
      EXPECT_EQ(block->last, c.block->last);
    }
  }
}

// Every split of small ranges: the blocks follow each other without a gap
// or an overlap, and their sizes differ by at most one.
TEST(ChunkTest, EverySplitOfSmallRangesTilesTheRange) {
  for (int32_t frames = 1; frames <= 40; ++frames) {
    for (int64_t count = 1; count <= 45; ++count) {
      const FrameRange range{7, 7 + frames - 1};
      int64_t next = range.first, smallest = INT64_MAX, largest = 0;
      for (int64_t index = 0; index < count; ++index) {
        const std::optional<FrameRange> block = BlockOfRange(range, {index, count});
        const int64_t size = block ? int64_t{block->last} - block->first + 1 : 0;
        if (block) {
          ASSERT_EQ(block->first, next) << frames << " frames, block " << index << "/" << count;
          next = int64_t{block->last} + 1;
        }
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
      }
      EXPECT_EQ(next, int64_t{range.last} + 1) << frames << " frames in " << count;
      EXPECT_LE(largest - smallest, 1) << frames << " frames in " << count;
    }
  }
}

using Environment = std::map<std::string, std::string>;

EnvironmentLookup LookupIn(const Environment& environment) {
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ChunkTest, ExplicitBlocksAndSlurmArrayTasks) {
  struct Case {
    const char* text;
    Environment environment;
    int64_t index, count;
  };
  const Case cases[] = {
      {"0/1", {}, 0, 1},
      {"3/8", {}, 3, 8},
      {"2147483646/2147483647", {}, 2147483646, 2147483647},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, 3, 8},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "8"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "7"}, {"SLURM_ARRAY_TASK_STEP", "1"}},
       3, 8},
      // --array=1-8: ids count from the array's first.
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "8"}, {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "8"}},
       0, 8},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "1"}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChunkChoice chunk = ParseChunk("--chunk", c.text, LookupIn(c.environment));
    EXPECT_EQ(chunk.index, c.index);
    EXPECT_EQ(chunk.count, c.count);
    EXPECT_EQ(chunk.fromSlurm, std::string(c.text) == "auto");
  }
}

TEST(ChunkTest, BadBlocksAndBadArraysAreRefusedNamingTheCulprit) {
  struct Case {
    const char* text;
    Environment environment;
    const char* named;  // in the message
  };
  const Case cases[] = {
      {"8/8", {}, "from 0 to N-1 = 7"},
      {"9/8", {}, "from 0 to N-1 = 7"},
      {"-1/8", {}, "from 0 to N-1"},
      {"0/0", {}, "from 1 to 2147483647"},
      {"0/2147483648", {}, "from 1 to 2147483647"},
      {"3", {}, "is not K/N"},
      {"3/", {}, "is not K/N"},
      {"a/b", {}, "is not K/N"},
      {"1/2/3", {}, "is not K/N"},
      {"", {}, "is not K/N"},
      {"Auto", {}, "is not K/N"},
      {"auto", {}, "SLURM_ARRAY_TASK_ID is not set"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "3"}}, "SLURM_ARRAY_TASK_COUNT is not set"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "x"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, "SLURM_ARRAY_TASK_ID is 'x'"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "-1"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, "SLURM_ARRAY_TASK_ID is '-1'"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", ""}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, "SLURM_ARRAY_TASK_ID is ''"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "0"}}, "SLURM_ARRAY_TASK_COUNT is 0"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "8"}, {"SLURM_ARRAY_TASK_COUNT", "8"}}, "outside the array's 8 ids from 0"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "8"}, {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_MAX", "8"}},
       "outside the array's 8 ids from 1"},
      // --array=0-14:2 and --array=0,2,5: the ids do not number blocks.
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "8"}, {"SLURM_ARRAY_TASK_MAX", "14"},
        {"SLURM_ARRAY_TASK_STEP", "2"}},
       "steps of 2"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "5"}},
       "are not 3 consecutive ids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.environment.size()) + " variables");
    try {
      ParseChunk("--chunk", c.text, LookupIn(c.environment));
      ADD_FAILURE() << "accepted";
    } catch (const CliError& error) {
      EXPECT_EQ(error.exitCode(), kExitUsage);
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace brivane_cli
