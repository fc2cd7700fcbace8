// A plug-in library cut short (a copy or a download that stopped early) is
// refused by `brivane info` and `brivane render` in one line naming the file,
// before it is mapped; mapping it used to end the command with SIGBUS.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "output_checks.h"
#include "run_brivane.h"

namespace {

using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

TEST(CutLibraryTest, InfoAndRenderRefuseTheFileInOneLine) {
  const std::string whole = cli_test::ReadBytes(BRIVANE_PLUGIN_PATH);
  ASSERT_GT(whole.size(), 20000u);
  ScratchDir dir;
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"render", "--size", "8x8", "--checksum"}};
  for (const size_t cut : {size_t{2000}, size_t{5000}, size_t{20000}, whole.size() / 2, whole.size() - 1}) {
    const std::string path = dir / ("cut-" + std::to_string(cut) + ".so");
    std::ofstream(path, std::ios::binary) << whole.substr(0, cut);
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " with " + path);
      std::vector<std::string> args = {"--plugin", path};
      args.insert(args.end(), command.begin(), command.end());
      const RunResult run = RunBrivane(args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      const std::string prefix = "brivane: error: cannot load plug-in '" + path + "': ";
      EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
      EXPECT_NE(run.err.find("lies outside the " + std::to_string(cut) + "-byte file: it is cut short or damaged\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

}  // namespace
