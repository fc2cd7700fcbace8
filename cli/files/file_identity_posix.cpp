#include <sys/stat.h>

#include "files/file_identity.h"

namespace brivane_cli {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SameEntryName(const std::string& a, const std::string& b) { return a == b; }

}  // namespace brivane_cli
