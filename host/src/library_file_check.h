// The check of a plug-in library file before the system loader maps it. The
// loader maps a library's segments straight from the file: a file cut short
// (a copy or a download that stopped early) is mapped past its end, and the
// first touch of those pages kills the process with SIGBUS. So a library must
// be a regular file whose headers, segments and section tables all lie inside
// it; what lies outside is refused by name before anything is mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivane_host {

// The bytes of a library file as the check reads them.
class LibraryBytes {
 public:
  virtual ~LibraryBytes() = default;
  virtual uint64_t size() const = 0;
  // Copies the `count` bytes at `offset`, a range inside the file, to `out`;
  // false when they cannot be read.
  virtual bool Read(uint64_t offset, size_t count, uint8_t* out) const = 0;
};

// What keeps the loader from mapping an ELF (64-bit, little-endian) or a PE
// image whole, in a few words ("segment 2 (53248 bytes at byte 4096) lies
// outside the 5000-byte file: it is cut short or damaged"), or empty when
// nothing does. A file of another format or class is left to the loader,
// which refuses it from its first bytes without mapping any of it.
std::string ElfLayoutProblem(const LibraryBytes& file);
std::string PeLayoutProblem(const LibraryBytes& file);

// Throws HostError "cannot load plug-in 'PATH': <what is wrong>" when `path`
// names something other than a regular file (opening a FIFO would block the
// loader for good), or an image of this platform's format (ELF, or PE on
// Windows) that the loader could not map whole. A missing or unreadable file
// is left to the loader, which says why itself.
void CheckLibraryFile(const std::string& path);

}  // namespace brivane_host
