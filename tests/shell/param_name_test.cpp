// The bounded copy of a slider's name into its 32-byte field.
#include "params/slider_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace brivane {

namespace {

TEST(ParamName, KeepsAtMost31CharactersAndPadsWithNuls) {
  struct NameCase {
    std::string text;
    std::string kept;
  };
  const NameCase cases[] = {
      {"Amount", "Amount"},
      {"", ""},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(32, 'b'), std::string(31, 'b')},
      {std::string(40, 'c'), std::string(31, 'c')},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text.size());
    char name[32];
    std::memset(name, 0x7F, sizeof(name));
    CopyParamName(name, c.text.c_str());
    EXPECT_EQ(std::string(name), c.kept);
    for (size_t i = c.kept.size(); i < sizeof(name); ++i) EXPECT_EQ(name[i], '\0') << "byte " << i;
  }
}

}  // namespace

}  // namespace brivane
