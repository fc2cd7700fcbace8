#include "brivane_adapters/describer_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "brivane_adapters/whole_file.h"

namespace brivane_adapters {

std::optional<std::map<std::string, std::string>> DescriberFlags(int argc, char** argv, const char* program,
                                                                 const std::vector<std::string>& flags,
                                                                 const char* usage) {
  std::map<std::string, std::string> values;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (std::find(flags.begin(), flags.end(), flag) == flags.end()) {
      std::fprintf(stderr, "%s: unknown flag %s\n", program, argv[i]);
      return std::nullopt;
    }
    values[flag] = argv[i + 1];
  }
  const bool whole = argc % 2 == 1 && std::all_of(flags.begin(), flags.end(), [&](const std::string& flag) {
                       const auto found = values.find(flag);
                       return found != values.end() && !found->second.empty();
                     });
  if (!whole) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return std::nullopt;
  }
  return values;
}

bool WriteDescription(const char* program, const std::string& path, const std::string& text) {
  if (WriteWholeFile(path, text)) return true;
  std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace brivane_adapters
