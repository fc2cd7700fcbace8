// The command line of the describers (brivane_frei0r_describe,
// brivane_mlt_describe), which write the editors' files at build time from
// what the plug-in library declares.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brivane_adapters {

// "--flag value" pairs, every one of `flags` given with a non-empty value and
// no other flag: flag -> value. Otherwise nothing, after one line on stderr
// that starts with `program`: the unknown flag, or `usage`.
std::optional<std::map<std::string, std::string>> DescriberFlags(int argc, char** argv, const char* program,
                                                                 const std::vector<std::string>& flags,
                                                                 const char* usage);

// WriteWholeFile, or false after "PROGRAM: cannot write PATH: reason" on stderr.
bool WriteDescription(const char* program, const std::string& path, const std::string& text);

}  // namespace brivane_adapters
