// PE: the DOS header, the PE and optional headers, the headers' declared
// size, the section table and the raw data of every section (what the loader
// maps), and the COFF symbol and string tables that long section names are
// read from.
#include "library_layout.h"

namespace brivane_host {

namespace {

constexpr uint64_t kDosHeaderBytes = 64;
constexpr uint64_t kFileHeaderBytes = 24;  // "PE\0\0" and the COFF header
constexpr uint64_t kSectionHeaderBytes = 40;
constexpr uint64_t kSymbolBytes = 18;
constexpr uint64_t kSizeOfHeadersEnd = 64;  // SizeOfHeaders ends here in both optional headers

void CheckSections(const layout::Reader& file, uint64_t tableOffset, uint64_t count) {
  file.RequireInside("the section table", tableOffset, layout::TableBytes(count, kSectionHeaderBytes));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = tableOffset + i * kSectionHeaderBytes;
    const uint64_t rawSize = file.Number(entry + 16, 4);
    if (rawSize == 0) continue;  // uninitialised data only
    file.RequireInside("section " + std::to_string(i), file.Number(entry + 20, 4), rawSize);
  }
}

void CheckSymbols(const layout::Reader& file, uint64_t tableOffset, uint64_t count) {
  if (tableOffset == 0) return;
  const uint64_t symbolBytes = count * kSymbolBytes;
  file.RequireInside("the symbol table", tableOffset, symbolBytes + 4);
  file.RequireInside("the string table", tableOffset + symbolBytes, file.Number(tableOffset + symbolBytes, 4));
}

}  // namespace

std::string PeLayoutProblem(const LibraryBytes& bytes) {
  const layout::Reader file(bytes);
  try {
    if (!file.StartsWith("MZ", 2)) return {};
    if (file.size() < kDosHeaderBytes)
      return "it is cut short: " + std::to_string(file.size()) + " bytes, less than a DOS header";
    const uint64_t peOffset = file.Number(0x3C, 4);
    file.RequireInside("the PE header", peOffset, kFileHeaderBytes);
    // A DOS program without a PE image: the loader refuses it.
    if (file.Number(peOffset, 4) != 0x00004550) return {};
    const uint64_t sectionCount = file.Number(peOffset + 6, 2);
    const uint64_t optionalBytes = file.Number(peOffset + 20, 2);
    const uint64_t optionalOffset = peOffset + kFileHeaderBytes;
    file.RequireInside("the optional header", optionalOffset, optionalBytes);
    if (optionalBytes >= kSizeOfHeadersEnd) file.RequireInside("the headers", 0, file.Number(optionalOffset + 60, 4));
    CheckSections(file, optionalOffset + optionalBytes, sectionCount);
    CheckSymbols(file, file.Number(peOffset + 12, 4), file.Number(peOffset + 16, 4));
  } catch (const layout::Problem& problem) {
    return problem.text;
  }
  return {};
}

}  // namespace brivane_host
