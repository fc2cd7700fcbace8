// The Windows command line as the rest of the command takes it: UTF-8.
#pragma once

#include <string>
#include <vector>

namespace brivane_cli {

// The program's arguments (the UTF-16 ones wmain receives), each in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv);

}  // namespace brivane_cli
