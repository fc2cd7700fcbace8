// A plug-in library that the loader could not map whole is refused before it
// is mapped: the built library cut at many points, and its headers damaged
// one field at a time, each give one line naming what lies outside the file;
// the whole library passes. Loading such a file used to end the process with
// SIGBUS, and a FIFO in its place blocked it for good, so each load runs in a
// child process under an alarm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brivane_host/plugin_library.h"
#include "library_file_check.h"

namespace brivane_host {
namespace {

using ::testing::HasSubstr;

class MemoryBytes : public LibraryBytes {
 public:
  explicit MemoryBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t count, uint8_t* out) const override {
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), count, out);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> BuiltLibrary() {
  std::ifstream file(BRIVANE_PLUGIN_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ProblemOf(std::vector<uint8_t> bytes) { return ElfLayoutProblem(MemoryBytes(std::move(bytes))); }

uint64_t Field(const std::vector<uint8_t>& bytes, uint64_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<uint64_t>(i));
  return value;
}

void SetField(std::vector<uint8_t>& bytes, uint64_t at, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) bytes.at(at + static_cast<uint64_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

// The cut points the issue found and the edges of each header.
std::vector<size_t> CutPoints(size_t size) { return {4, 40, 63, 64, 100, 2000, 5000, 20000, size / 2, size - 1}; }

TEST(LibraryFileCheck, TheBuiltLibraryIsWholeAndEveryCutOfItIsCutShort) {
  const std::vector<uint8_t> whole = BuiltLibrary();
  ASSERT_GT(whole.size(), 20000u);
  EXPECT_EQ(ProblemOf(whole), "");
  for (const size_t cut : CutPoints(whole.size())) {
    SCOPED_TRACE(cut);
    const std::string problem = ProblemOf({whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)});
    EXPECT_THAT(problem, HasSubstr("cut short"));
    EXPECT_THAT(problem, HasSubstr(std::to_string(cut) + (cut < 64 ? " bytes" : "-byte file")));
  }
}

TEST(LibraryFileCheck, DamagedHeadersNameWhatLiesOutsideTheFile) {
  const std::vector<uint8_t> whole = BuiltLibrary();
  const uint64_t size = whole.size();
  const uint64_t programHeaders = Field(whole, 0x20, 8);
  const uint64_t sectionHeaders = Field(whole, 0x28, 8);
  struct Damage {
    const char* name;
    uint64_t at;
    int width;
    uint64_t value;
    const char* said;
  };
  const Damage cases[] = {
      {"program headers past the end", 0x20, 8, size + 1, "the program header table"},
      {"an absurd count of program headers", 0x38, 2, 0xFFFF, "the program header table"},
      {"program headers of the wrong size", 0x36, 2, 32, "program headers are 32 bytes each, not 56"},
      {"a segment's offset past the end", programHeaders + 56 + 0x08, 8, size, "segment 1 ("},
      {"a segment's size wrapping around", programHeaders + 56 + 0x20, 8, UINT64_MAX, "segment 1 ("},
      {"section headers at the top of the address range", 0x28, 8, UINT64_MAX - 8, "the section header table"},
      {"an absurd count of section headers", 0x3C, 2, 0xFFFF, "the section header table"},
      {"a section's offset past the end", sectionHeaders + 64 + 0x18, 8, size - 1, "section 1 ("},
      {"a section's size past the end", sectionHeaders + 64 + 0x20, 8, size, "section 1 ("},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    std::vector<uint8_t> bytes = whole;
    SetField(bytes, damage.at, damage.width, damage.value);
    EXPECT_THAT(ProblemOf(bytes), HasSubstr(damage.said));
  }

  // A count kept in section 0 (e_shnum 0): read from there, and checked.
  std::vector<uint8_t> elsewhere = whole;
  SetField(elsewhere, sectionHeaders + 0x20, 8, Field(whole, 0x3C, 2));
  SetField(elsewhere, 0x3C, 2, 0);
  EXPECT_EQ(ProblemOf(elsewhere), "");
  SetField(elsewhere, sectionHeaders + 0x20, 8, uint64_t{1} << 60);
  EXPECT_THAT(ProblemOf(elsewhere), HasSubstr("the section header table"));
}

TEST(LibraryFileCheck, OtherFormatsAndClassesAreLeftToTheLoader) {
  EXPECT_EQ(ProblemOf({}), "");
  EXPECT_EQ(ProblemOf({'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'}), "");
  std::vector<uint8_t> elf32 = BuiltLibrary();
  elf32[4] = 1;  // ELFCLASS32: the loader refuses it from the header
  elf32.resize(100);
  EXPECT_EQ(ProblemOf(elf32), "");
  std::vector<uint8_t> bigEndian = BuiltLibrary();
  bigEndian[5] = 2;
  bigEndian.resize(100);
  EXPECT_EQ(ProblemOf(bigEndian), "");
}

// Loads `path` in a child process that reports the refusal on stderr and
// exits 0; a crash, a hang (the alarm) or a load that succeeds fails.
void ExpectRefusedInOneLine(const std::string& path, const std::string& saidPattern) {
  EXPECT_EXIT(
      {
        alarm(20);
        try {
          PluginLibrary library(path);
        } catch (const HostError& error) {
          const std::string message = error.what();
          std::fprintf(stderr, "%s%s\n", message.c_str(), message.find('\n') == std::string::npos ? "" : " MULTILINE");
          std::_Exit(0);
        }
        std::_Exit(1);
      },
      testing::ExitedWithCode(0), saidPattern);
}

class LibraryFileLoadTest : public ::testing::Test {
 protected:
  LibraryFileLoadTest()
      : folder_(std::filesystem::temp_directory_path() / ("brivane-library-check-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  ~LibraryFileLoadTest() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(LibraryFileLoadTest, ALibraryCutShortIsRefusedByNameBeforeItIsMapped) {
  const std::vector<uint8_t> whole = BuiltLibrary();
  for (const size_t cut : {size_t{64}, size_t{2000}, size_t{5000}, size_t{20000}, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::string path =
        Write("cut-" + std::to_string(cut) + ".so", {whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)});
    ExpectRefusedInOneLine(path, "^cannot load plug-in '" + path + "': [^\n]*cut short or damaged\n$");
  }
  PluginLibrary library(Write("whole.so", whole));
  EXPECT_NE(library.mainEntry(), nullptr);
}

TEST_F(LibraryFileLoadTest, AFifoOrAFolderIsRefusedWithoutBeingOpenedByTheLoader) {
  const std::string fifo = (folder_ / "fifo.so").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ExpectRefusedInOneLine(fifo, "^cannot load plug-in '" + fifo + "': it is not a regular file\n$");
  const std::string folder = (folder_ / "folder.so").string();
  std::filesystem::create_directory(folder);
  ExpectRefusedInOneLine(folder, "^cannot load plug-in '" + folder + "': it is not a regular file\n$");
}

}  // namespace
}  // namespace brivane_host
