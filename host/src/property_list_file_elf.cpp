// ELF64 little-endian: the property list is the content of the section named
// ".pipl". Only the section header table and the section-name string table
// are read; every offset is checked against the file size.
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

#include "brivane_host/host_error.h"
#include "property_list_file.h"

namespace brivane_host::platform {

namespace {

constexpr std::string_view kSectionName = ".pipl";
constexpr uint32_t kSectionNoBits = 8;  // SHT_NOBITS: occupies no file bytes

uint64_t ReadLittle(std::span<const uint8_t> bytes, uint64_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | bytes[at + static_cast<uint64_t>(i)];
  }
  return value;
}

struct Section {
  uint32_t name;
  uint32_t type;
  uint64_t offset;
  uint64_t size;
};

class ElfFile {
 public:
  ElfFile(std::span<const uint8_t> bytes, const std::string& path) : bytes_(bytes), path_(path) {}

  std::vector<uint8_t> SectionBytes(std::string_view wanted) const {
    if (bytes_.size() < 64 || bytes_[0] != 0x7F || bytes_[1] != 'E' || bytes_[2] != 'L' ||
        bytes_[3] != 'F') {
      Fail("not an ELF file");
    }
    if (bytes_[4] != 2 || bytes_[5] != 1) {
      Fail("not a 64-bit little-endian ELF file");
    }
    const uint64_t tableOffset = Read(0x28, 8);
    const uint64_t entrySize = Read(0x3A, 2);
    const uint64_t count = Read(0x3C, 2);
    const uint64_t namesIndex = Read(0x3E, 2);
    if (entrySize < 64 || namesIndex >= count || !Fits(tableOffset, entrySize * count)) {
      Fail("damaged section header table");
    }
    const Section names = SectionAt(tableOffset + namesIndex * entrySize);
    if (names.type == kSectionNoBits) {
      Fail("damaged section name table");
    }
    for (uint64_t i = 0; i < count; ++i) {
      const Section section = SectionAt(tableOffset + i * entrySize);
      if (NameOf(section, names) != wanted) {
        continue;
      }
      if (section.type == kSectionNoBits) {
        Fail("section " + std::string(wanted) + " holds no bytes");
      }
      const auto begin = bytes_.begin() + static_cast<ptrdiff_t>(section.offset);
      return {begin, begin + static_cast<ptrdiff_t>(section.size)};
    }
    Fail("no " + std::string(wanted) + " section (no property list)");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw HostError("cannot read the property list of '" + path_ + "': " + what);
  }

  bool Fits(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  uint64_t Read(uint64_t at, int size) const { return ReadLittle(bytes_, at, size); }

  Section SectionAt(uint64_t at) const {
    Section section{static_cast<uint32_t>(Read(at, 4)), static_cast<uint32_t>(Read(at + 4, 4)),
                    Read(at + 0x18, 8), Read(at + 0x20, 8)};
    if (section.type != kSectionNoBits && !Fits(section.offset, section.size)) {
      Fail("a section lies outside the file");
    }
    return section;
  }

  std::string_view NameOf(const Section& section, const Section& names) const {
    if (section.name >= names.size) {
      return {};
    }
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + names.offset + section.name);
    const uint64_t room = names.size - section.name;
    uint64_t length = 0;
    while (length < room && start[length] != '\0') {
      ++length;
    }
    return {start, static_cast<size_t>(length)};
  }

  std::span<const uint8_t> bytes_;
  const std::string& path_;
};

}  // namespace

std::vector<uint8_t> ReadPropertyListBytes(const std::string& libraryPath) {
  std::ifstream file(libraryPath, std::ios::binary);
  if (!file) {
    throw HostError("cannot read the property list of '" + libraryPath +
                    "': the file cannot be opened");
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  return ElfFile(bytes, libraryPath).SectionBytes(kSectionName);
}

}  // namespace brivane_host::platform
