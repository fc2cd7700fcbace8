#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "brivane_host/property_list.h"

namespace brivane_host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Little-endian builder for hand-made property lists.
class ListBytes {
 public:
  explicit ListBytes(uint32_t count) {
    U16(1);
    U32(0);
    U32(count);
  }
  ListBytes& Property(uint32_t key, std::vector<uint8_t> data, uint32_t length) {
    U32(FourCCCode("8BIM"));
    U32(key);
    U32(0);
    U32(length);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  ListBytes& U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  ListBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

const uint32_t kKind = FourCCCode("kind");
const uint32_t kInfo = FourCCCode("eINF");
const uint32_t kVersion = FourCCCode("eVER");

TEST(FourCC, FirstCharacterIsTheMostSignificantByte) {
  EXPECT_EQ(FourCCCode("kind"), 0x6B696E64u);
  EXPECT_EQ(FourCC(0x65464B54), "eFKT");
  EXPECT_EQ(FourCC(0x38363634), "8664");
  EXPECT_EQ(FourCC(0x0A414243), "\\x0AABC");
  EXPECT_THROW(FourCCCode("kin"), HostError);
}

TEST(ParsePropertyList, StepsByLengthRoundedUpToFour) {
  // A 2-byte property followed by 2 padding bytes, then a 4-byte one: a
  // reader that steps by the length alone would lose its place.
  ListBytes list(2);
  list.Property(kInfo, {0x07, 0x00, 0x00, 0x00}, 2).Property(kVersion, {0x00, 0x06, 0x11, 0x00}, 4);
  const std::vector<Property> properties = ParsePropertyList(list.bytes());
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[0].vendor, FourCCCode("8BIM"));
  EXPECT_EQ(FourCC(properties[0].key), "eINF");
  EXPECT_THAT(properties[0].data, ElementsAre(0x07, 0x00));
  EXPECT_EQ(FourCC(properties[1].key), "eVER");
  EXPECT_EQ(properties[1].id, 0u);
  EXPECT_THAT(properties[1].data, ElementsAre(0x00, 0x06, 0x11, 0x00));
  EXPECT_EQ(FindProperty(properties, kVersion), &properties[1]);
  EXPECT_EQ(FindProperty(properties, kKind), nullptr);
}

TEST(ParsePropertyList, RejectsMalformedLists) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  const auto list = [](std::vector<uint8_t> data) {
    return ListBytes(1).Property(kInfo, std::move(data), 2).bytes();
  };
  const std::vector<uint8_t> good = list({1, 0, 0, 0});
  std::vector<uint8_t> badHeader = good;
  badHeader[0] = 2;
  const std::vector<Case> cases = {
      {"header cut short", {1, 0, 0, 0}, "too short"},
      {"header not (1, 0, count)", badHeader, "header"},
      {"count says more than is there", ListBytes(2).Property(kInfo, {1, 0, 0, 0}, 2).bytes(),
       "truncated"},
      {"last property's padding missing", list({1, 0, 0}), "truncated"},
      {"bytes after the last property", list({1, 0, 0, 0, 0}), "after its 1 properties"},
      {"padding that is not zero", list({1, 0, 0, 1}), "not zero"},
      {"length near 2^32 must not wrap", ListBytes(1).Property(kInfo, {}, 0xFFFFFFFEu).bytes(),
       "truncated"},
  };
  EXPECT_EQ(ParsePropertyList(good).size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParsePropertyList(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.expected));
    }
  }
}

TEST(ReadPropertyListFromFile, FindsTheSectionInALibraryFile) {
  const std::vector<uint8_t> bytes = ReadPropertyListFromFile(HOST_FAKE_PLUGIN_PATH);
  const std::vector<Property> properties = ParsePropertyList(bytes);
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(FourCC(properties[0].key), "kind");
  EXPECT_EQ(FourCC(properties[0].vendor), "8BIM");
  EXPECT_THAT(properties[0].data, ElementsAre('T', 'K', 'F', 'e'));
  EXPECT_THAT(properties[1].data, ElementsAre(7, 0));
}

TEST(ReadPropertyListFromFile, FilesWithoutAListAreRejectedClearly) {
  const std::filesystem::path notElf =
      std::filesystem::temp_directory_path() / "brivane_host_not_a_library.bin";
  {
    std::ofstream file(notElf, std::ios::binary);
    file << "this is no library";
  }
  // A real library cut short: its section header table lies past the end.
  const std::filesystem::path cutShort =
      std::filesystem::temp_directory_path() / "brivane_host_cut_short.so";
  {
    std::ifstream whole(HOST_FAKE_PLUGIN_PATH, std::ios::binary);
    std::vector<char> head(200);
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream file(cutShort, std::ios::binary);
    file.write(head.data(), whole.gcount());
  }
  struct Case {
    std::string path;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/lib.so", "cannot be opened"},
      {notElf.string(), "not an ELF file"},
      {cutShort.string(), "damaged section header table"},
      // The test program itself is an ELF file with no property list.
      {"/proc/self/exe", "no .pipl section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      ReadPropertyListFromFile(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.expected));
      EXPECT_THAT(error.what(), HasSubstr(c.path));
    }
  }
  std::filesystem::remove(notElf);
  std::filesystem::remove(cutShort);
}

}  // namespace
}  // namespace brivane_host
