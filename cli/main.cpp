#include "program/brivane_main.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "platform/command_line_win32.h"

// Windows passes main() its arguments in the ANSI code page, which loses
// every character outside it; the wide arguments are the command line as
// typed. Inside the command every text is UTF-8.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = brivane_cli::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return brivane_cli::RunBrivane(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return brivane_cli::RunBrivane(argc, argv); }
#endif
