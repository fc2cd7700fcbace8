// Where the command's error lines go: stderr, one line each, as UTF-8 text.
#pragma once

#include <string>

namespace brivane_cli {

// Writes `line` (UTF-8, without its line break) and a line break to stderr.
// A Windows console is handed the characters themselves: it would read the
// bytes in its own code page, and "❄" would show as "â„".
void WriteErrorLine(const std::string& line);

}  // namespace brivane_cli
