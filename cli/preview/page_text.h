// Text as the page receives it: JSON strings, and the words of the command
// lines it shows, quoted for a POSIX shell so that a pasted line passes each
// argument through byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivane_cli {

// `text` as a JSON string literal, quotes included. Bytes that are not
// well-formed UTF-8 become U+FFFD: JSON holds Unicode text only.
std::string JsonString(std::string_view text);

// `text` as one shell word: as it is when every byte is one a shell leaves
// alone, else in single quotes, or in $'...' with \xNN escapes when it holds
// control bytes or bytes that are not UTF-8.
std::string ShellWord(std::string_view text);

// Render flags of the form "--flag=value" written as a person types them,
// "--flag value", each value a shell word; a flag without a value as it is.
std::string ShellFlags(const std::vector<std::string>& arguments);

}  // namespace brivane_cli
