// Whether a command line loads the plug-in, read before it is parsed: only
// `assemble` starts without one, and the command is found as the parser
// finds it, past options and --plugin's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/plugin_location.h"

namespace {

using brivane_cli::CommandLoadsPlugin;

TEST(PluginLocationTest, OnlyAssembleStartsWithoutThePlugin) {
  struct Case {
    std::vector<std::string> args;
    bool loads;
  };
  const std::vector<Case> cases = {
      {{"assemble", "s.%04d.png", "--out", "v.mp4"}, false},
      {{"--plugin", "lib.so", "assemble", "s.%04d.png"}, false},
      {{"--plugin=lib.so", "assemble"}, false},
      {{"-h", "assemble"}, false},
      {{"assemble", "--plugin", "lib.so"}, false},
      {{"render", "--out", "assemble"}, true},
      {{"info"}, true},
      {{"--plugin", "assemble"}, true},  // a plug-in named "assemble", and no command
      {{"--", "assemble"}, true},        // not a command to the parser
      {{"--help"}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"brivane"};
    std::string line;
    for (const std::string& arg : c.args) {
      argv.push_back(arg.c_str());
      line += arg + " ";
    }
    SCOPED_TRACE(line);
    EXPECT_EQ(CommandLoadsPlugin(static_cast<int>(argv.size()), argv.data()), c.loads);
  }
}

}  // namespace
