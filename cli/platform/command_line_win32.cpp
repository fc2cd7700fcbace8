/*
 * Converts the arguments one by one with Narrow, keeping their order and the program name in
 * argv[0].
 */
#include "platform/command_line_win32.h"

#include "brivane_platform/win32_text.h"

namespace brivane_cli {

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(brivane_platform::Narrow(argv[i]));
  return arguments;
}

}  // namespace brivane_cli
