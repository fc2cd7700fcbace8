// What the output tests look at in a folder: a file's bytes, and the
// temporary files an output left behind.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// The names of the temporary output files (".NAME.partial-...") in `folder`.
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

}  // namespace cli_test
