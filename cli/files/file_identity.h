// Which file a name leads to, once every link is followed: two names of one
// file (a symbolic link, a hard link, "." and "..", the other case on a file
// system that ignores case) have the same identity. Asking opens nothing for
// reading and never blocks.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace brivane_cli {

struct FileIdentity {
  uint64_t device = 0;  // the file system (a volume's serial number on Windows)
  uint64_t file = 0;    // the file within it (an inode, a file index)
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file `path` names; nullopt when there is none to tell
// (it does not exist, a dangling link, a folder that cannot be searched).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether two names of entries in one folder name the same entry: the same
// bytes, or on Windows the same text whatever the case.
bool SameEntryName(const std::string& a, const std::string& b);

}  // namespace brivane_cli
