// The registration export through the real library: one callback call with
// the ten facts in order, and the callback's result handed back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/host_abi.h"
#include "plugin_fixture.h"

namespace {

struct RegistrationCall {
  void* hostRef;
  std::string displayName, matchName, categoryKey, entryPointName;
  int32_t kind, versionMajor, versionMinor, reserved;
  std::string supportUrl;
};

// hostRef points at one of these; the callback records its arguments there.
struct Recorder {
  std::vector<RegistrationCall> calls;
  int32_t answer = 0;
};

int32_t RecordRegistration(void* hostRef, const char* displayName, const char* matchName,
                           const char* categoryKey, const char* entryPointName, int32_t kind,
                           int32_t versionMajor, int32_t versionMinor, int32_t reserved,
                           const char* supportUrl) {
  auto* recorder = static_cast<Recorder*>(hostRef);
  recorder->calls.push_back({hostRef, displayName, matchName, categoryKey, entryPointName, kind,
                             versionMajor, versionMinor, reserved, supportUrl});
  return recorder->answer;
}

void ExpectTheTenFacts(const RegistrationCall& call, const Recorder* recorder) {
  EXPECT_EQ(call.hostRef, recorder);
  EXPECT_EQ(call.displayName, "Brivane (obsolete)");
  EXPECT_EQ(call.matchName, "Brivane");
  EXPECT_EQ(call.categoryKey, "$$$/Palvenoir/FiltersAndEffects/Category/Simulation=Simulation");
  EXPECT_EQ(call.entryPointName, "MainEntry");
  EXPECT_EQ(call.kind, 0x65464B54);
  EXPECT_EQ(call.versionMajor, 13);
  EXPECT_EQ(call.versionMinor, 28);
  EXPECT_EQ(call.reserved, 8);
  EXPECT_EQ(call.supportUrl, "https://brivane.example.org/support");
}

TEST(Registration, EachCallPassesTheTenFactsAndReturnsTheCallbacksResult) {
  const PluginDataEntryFn dataEntry = Plugin().dataEntry();
  const int32_t answers[] = {0, 1, 17, -1, 516, INT32_MIN, INT32_MAX};
  for (const int32_t answer : answers) {
    SCOPED_TRACE(answer);
    Recorder recorder;
    recorder.answer = answer;
    int hostExtra = 0;
    EXPECT_EQ(dataEntry(&recorder, &RecordRegistration, &hostExtra), answer);
    EXPECT_EQ(dataEntry(&recorder, &RecordRegistration, nullptr), answer) << "called again";
    ASSERT_EQ(recorder.calls.size(), 2u);
    ExpectTheTenFacts(recorder.calls[0], &recorder);
    ExpectTheTenFacts(recorder.calls[1], &recorder);
  }
}

TEST(Registration, NoCallbackGivesTheInternalCode) {
  EXPECT_EQ(Plugin().dataEntry()(nullptr, nullptr, nullptr), 516);
}

}  // namespace
