#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brivane_host/plugin_library.h"
#include "brivane_host/registration.h"

namespace brivane_host {
namespace {

using ::testing::HasSubstr;

TEST(PluginLibrary, MissingFileThrowsOneLineNamingThePath) {
  try {
    PluginLibrary library("/nonexistent/libnothing.so");
    FAIL() << "loading a missing file succeeded";
  } catch (const HostError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, HasSubstr("/nonexistent/libnothing.so"));
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(PluginLibrary, LibraryWithoutTheExportsIsRejected) {
  // The C maths library loads fine but is no plug-in.
  try {
    PluginLibrary library("libm.so.6");
    FAIL() << "a library without MainEntry was accepted";
  } catch (const HostError& error) {
    EXPECT_THAT(error.what(), HasSubstr("does not export MainEntry"));
  }
}

TEST(PluginLibrary, RealPluginResolvesBothExports) {
  PluginLibrary library(BRIVANE_PLUGIN_PATH);
  EXPECT_NE(library.mainEntry(), nullptr);
  EXPECT_NE(library.dataEntry(), nullptr);
  EXPECT_EQ(library.path(), BRIVANE_PLUGIN_PATH);
}

TEST(Registration, RecordsEveryArgumentAndPassesTheCodeBack) {
  PluginLibrary library(HOST_FAKE_PLUGIN_PATH);
  int hostRef = 0;
  const RegistrationResult result = QueryRegistration(library, &hostRef, 9);
  EXPECT_EQ(result.code, 9);
  EXPECT_EQ(result.callbackCalls, 1);
  EXPECT_EQ(result.last.hostRef, &hostRef);
  EXPECT_EQ(result.last.displayName, "Fake");
  EXPECT_EQ(result.last.matchName, "FakeMatch");
  EXPECT_EQ(result.last.categoryKey, "cat");
  EXPECT_EQ(result.last.entryPointName, "MainEntry");
  EXPECT_EQ(result.last.kind, 0x65464B54);
  EXPECT_EQ(result.last.versionMajor, 13);
  EXPECT_EQ(result.last.versionMinor, 28);
  EXPECT_EQ(result.last.reserved, 8);
  EXPECT_EQ(result.last.supportUrl, "https://example.invalid/fake");
  EXPECT_FALSE(result.last.nullText);
}

}  // namespace
}  // namespace brivane_host
