/*
 * Reads files back unaltered and picks out a folder's leftover partial outputs by name.
 */
#include "output_checks.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli_test {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // An unopened or empty file inserts nothing and only sets failbit, so str() returns "".
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  // Not recursive, in unspecified order; throws when the folder is missing.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".partial-") != std::string::npos) names.push_back(name);
  }
  return names;
}

}  // namespace cli_test
