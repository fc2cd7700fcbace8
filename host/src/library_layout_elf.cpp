// ELF64, little-endian: the header, the program headers and the file range
// of every segment (what the loader maps), and the section headers with the
// file range of every section that holds bytes (what the property-list reader
// walks; any cut through them is a cut-short file too).
#include "library_layout.h"

namespace brivane_host {

namespace {

constexpr uint64_t kHeaderBytes = 64;
constexpr uint64_t kProgramHeaderBytes = 56;
constexpr uint64_t kSectionHeaderBytes = 64;
constexpr uint64_t kSectionNoBits = 8;          // SHT_NOBITS: no bytes in the file
constexpr uint64_t kSectionCountElsewhere = 0;  // e_shnum 0: the count is section 0's sh_size

void CheckProgramHeaders(const layout::Reader& file) {
  const uint64_t tableOffset = file.Number(0x20, 8);
  const uint64_t entrySize = file.Number(0x36, 2);
  const uint64_t count = file.Number(0x38, 2);
  if (count == 0) return;
  if (entrySize != kProgramHeaderBytes)
    throw layout::Problem{"its program headers are " + std::to_string(entrySize) + " bytes each, not " +
                          std::to_string(kProgramHeaderBytes) + ": it is damaged"};
  file.RequireInside("the program header table", tableOffset, layout::TableBytes(count, entrySize));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = tableOffset + i * entrySize;
    file.RequireInside("segment " + std::to_string(i), file.Number(entry + 0x08, 8), file.Number(entry + 0x20, 8));
  }
}

void CheckSectionHeaders(const layout::Reader& file) {
  const uint64_t tableOffset = file.Number(0x28, 8);
  const uint64_t entrySize = file.Number(0x3A, 2);
  uint64_t count = file.Number(0x3C, 2);
  if (tableOffset == 0) return;  // no section table at all
  if (entrySize != kSectionHeaderBytes)
    throw layout::Problem{"its section headers are " + std::to_string(entrySize) + " bytes each, not " +
                          std::to_string(kSectionHeaderBytes) + ": it is damaged"};
  if (count == kSectionCountElsewhere) {
    file.RequireInside("section header 0", tableOffset, entrySize);
    count = file.Number(tableOffset + 0x20, 8);
  }
  file.RequireInside("the section header table", tableOffset, layout::TableBytes(count, entrySize));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = tableOffset + i * entrySize;
    if (file.Number(entry + 0x04, 4) == kSectionNoBits) continue;
    file.RequireInside("section " + std::to_string(i), file.Number(entry + 0x18, 8), file.Number(entry + 0x20, 8));
  }
}

}  // namespace

std::string ElfLayoutProblem(const LibraryBytes& bytes) {
  const layout::Reader file(bytes);
  try {
    if (!file.StartsWith("\x7F" "ELF", 4)) return {};
    if (file.size() < kHeaderBytes)
      return "it is cut short: " + std::to_string(file.size()) + " bytes, less than an ELF header";
    // Another class or byte order: the loader refuses it from the header.
    if (file.Number(4, 1) != 2 || file.Number(5, 1) != 1) return {};
    CheckProgramHeaders(file);
    CheckSectionHeaders(file);
  } catch (const layout::Problem& problem) {
    return problem.text;
  }
  return {};
}

}  // namespace brivane_host
