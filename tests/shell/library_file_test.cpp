// The built library file itself: its exported functions, and the property
// list carried in its ".pipl" section, read back by binutils and by the
// stand-in host, against the C++ bytes and what the exports tell the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entry/property_list.h"
#include "hostsim/host.h"
#include "plugin_fixture.h"
#include "property_walk.h"
#include "run_program.h"

namespace brivane {

namespace {

TEST(LibraryFile, ExportsExactlyTheTwoEntryPoints) {
  const ProgramResult nm = RunProgram({BRIVANE_NM_PATH, "-D", "--defined-only", BRIVANE_PLUGIN_PATH});
  ASSERT_EQ(nm.exitCode, 0) << nm.output;
  std::set<std::string> functions;
  std::istringstream lines(nm.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name)) continue;
    if (type == "T" || type == "t" || type == "W" || type == "i") functions.insert(name);
  }
  EXPECT_EQ(functions, (std::set<std::string>{"MainEntry", "PluginDataEntryFunction2"}));
}

std::vector<uint8_t> ExtractSectionWithObjcopy() {
  const std::string out =
      testing::TempDir() + "/shell_pipl_" + std::to_string(getpid()) + ".bin";
  const ProgramResult objcopy = RunProgram(
      {BRIVANE_OBJCOPY_PATH, "-O", "binary", "--only-section=.pipl", BRIVANE_PLUGIN_PATH, out});
  EXPECT_EQ(objcopy.exitCode, 0);
  std::ifstream file(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  return bytes;
}

TEST(LibraryFile, PiplSectionHoldsExactlyTheBuiltBytes) {
  const std::vector<uint8_t> fromObjcopy = ExtractSectionWithObjcopy();
  const std::vector<uint8_t> expected(kPropertyListBytes.begin(), kPropertyListBytes.end());
  EXPECT_EQ(fromObjcopy, expected);
  EXPECT_EQ(hostsim::ReadPropertyListFromFile(BRIVANE_PLUGIN_PATH), expected);
}

TEST(LibraryFile, ReaderMustStepByTheRoundedLength) {
  const std::vector<uint8_t> bytes = ExtractSectionWithObjcopy();
  const PropertyWalk rounded = WalkProperties(bytes, /*roundLengthUp=*/true);
  EXPECT_FALSE(rounded.overran);
  EXPECT_EQ(rounded.properties.size(), 13u);
  EXPECT_EQ(rounded.end, bytes.size());

  const PropertyWalk raw = WalkProperties(bytes, /*roundLengthUp=*/false);
  ASSERT_GE(raw.properties.size(), 9u);
  EXPECT_EQ(raw.properties[7].key, FourCharCode("eINF"));
  EXPECT_NE(raw.properties[8].vendor, FourCharCode("8BIM")) << "lost its place after eINF";
}

std::vector<uint8_t> Little32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

std::string LengthPrefixedText(const std::vector<uint8_t>& data) {
  if (data.empty() || data[0] + 1u > data.size()) return "<malformed>";
  return std::string(data.begin() + 1, data.begin() + 1 + data[0]);
}

TEST(LibraryFile, PropertiesTellWhatGlobalSetupAndRegistrationTell) {
  const auto properties =
      hostsim::ParsePropertyList(hostsim::ReadPropertyListFromFile(BRIVANE_PLUGIN_PATH));
  ASSERT_EQ(properties.size(), 13u);
  auto data = [&](const char* key) {
    const hostsim::Property* property = hostsim::FindProperty(properties, hostsim::FourCCCode(key));
    return property ? property->data : std::vector<uint8_t>{0xEE};
  };

  hostsim::Host host(Plugin());
  ASSERT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(data("eVER"), Little32(host.output().version));
  EXPECT_EQ(data("eGLO"), Little32(static_cast<uint32_t>(host.output().outFlags)));

  const hostsim::RegistrationResult registration = hostsim::QueryRegistration(Plugin());
  ASSERT_EQ(registration.callbackCalls, 1);
  const hostsim::Registration& facts = registration.last;
  const std::vector<uint8_t> versionPair = {static_cast<uint8_t>(facts.versionMajor), 0,
                                            static_cast<uint8_t>(facts.versionMinor), 0};
  EXPECT_EQ(data("eSVR"), versionPair);
  EXPECT_EQ(data("kind"), Little32(static_cast<uint32_t>(facts.kind)));
  EXPECT_EQ(LengthPrefixedText(data("name")), facts.displayName);
  EXPECT_EQ(LengthPrefixedText(data("catg")), facts.categoryKey);
  EXPECT_EQ(LengthPrefixedText(data("eMNA")), facts.matchName);
  EXPECT_EQ(LengthPrefixedText(data("eURL")), facts.supportUrl);
  const std::vector<uint8_t> entryPoint = data("8664");
  EXPECT_EQ(std::string(entryPoint.begin(), std::find(entryPoint.begin(), entryPoint.end(), 0)),
            facts.entryPointName);
}

}  // namespace

}  // namespace brivane
