#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace hostsim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using HostMemory = FakeHostTest;

TEST_F(HostMemory, HandleIsTheAddressOfASlotHoldingTheBlock) {
  MemHandle handle = utils().NewHandle(24);
  ASSERT_NE(handle, nullptr);
  void* block = utils().LockHandle(handle);
  EXPECT_EQ(block, *handle);
  EXPECT_EQ(host_.BlockOf(handle), block);
  utils().UnlockHandle(handle);
  utils().DisposeHandle(handle);
  EXPECT_THAT(host_.Problems(), IsEmpty());
  EXPECT_EQ(host_.LiveHandles(), 0u);
  EXPECT_EQ(*handle, nullptr);  // the slot stays, emptied
}

TEST_F(HostMemory, NewBlocksCanStartFilledSoThatAMissingInitialisationShows) {
  const auto firstBytes = [&] {
    MemHandle handle = utils().NewHandle(24);
    const auto* block = static_cast<const uint8_t*>(host_.BlockOf(handle));
    const std::vector<uint8_t> bytes(block, block + 24);
    utils().DisposeHandle(handle);
    return bytes;
  };
  EXPECT_EQ(firstBytes(), std::vector<uint8_t>(24, 0));
  host_.FillNewBlocks(kFreshBlockFill);
  EXPECT_EQ(firstBytes(), std::vector<uint8_t>(24, 0xCD));
  host_.FillNewBlocks(std::nullopt);
  EXPECT_EQ(firstBytes(), std::vector<uint8_t>(24, 0));
}

TEST_F(HostMemory, LeakedHandleIsReportedByCheckLeaksOnce) {
  MemHandle handle = utils().NewHandle(24);
  EXPECT_EQ(host_.LiveHandles(), 1u);
  EXPECT_THAT(host_.LeakReport(), ElementsAre("handle #1 of 24 bytes, locked 0 time(s)"));
  EXPECT_THAT(host_.Problems(), IsEmpty());  // live handles are no problem while working
  EXPECT_THAT(host_.CheckLeaks(), ElementsAre("leaked handle #1 of 24 bytes"));
  EXPECT_EQ(host_.CheckLeaks().size(), 1u);
  utils().DisposeHandle(handle);
  EXPECT_THAT(host_.LeakReport(), IsEmpty());
}

TEST(HostShutdown, ReportsWhatWasLeftOnStandardError) {
  PluginLibrary library(HOSTSIM_FAKE_PLUGIN_PATH);
  ::testing::internal::CaptureStderr();
  {
    Host host(library);
    brivane_host::CallbackScope scope(host);
    host.input().utils->NewHandle(16);
  }
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("leaked handle #1 of 16 bytes"));
}

TEST_F(HostMemory, DoubleDisposeThroughThePluginIsReported) {
  ASSERT_EQ(host_.SequenceSetup(), 0);
  ASSERT_NE(host_.output().sequenceData, nullptr);
  host_.input().sequenceData = host_.output().sequenceData;
  host_.Send(kFakeDisposeTwice);
  EXPECT_THAT(host_.Problems(), ElementsAre("DisposeHandle of handle #1, which was already disposed"));
  EXPECT_EQ(host_.LiveHandles(), 0u);
}

TEST_F(HostMemory, UseOfADisposedHandleIsReported) {
  struct Case {
    const char* name;
    std::function<void(MemHandle)> use;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"lock", [&](MemHandle h) { EXPECT_EQ(utils().LockHandle(h), nullptr); },
       "LockHandle of handle #N after it was disposed"},
      {"unlock", [&](MemHandle h) { utils().UnlockHandle(h); },
       "UnlockHandle of handle #N after it was disposed"},
      {"dispose", [&](MemHandle h) { utils().DisposeHandle(h); },
       "DisposeHandle of handle #N, which was already disposed"},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearProblems();
    MemHandle handle = utils().NewHandle(8);
    ++id;
    utils().DisposeHandle(handle);
    c.use(handle);
    std::string expected = c.problem;
    expected.replace(expected.find('N'), 1, std::to_string(id));
    EXPECT_THAT(host_.Problems(), ElementsAre(expected));
  }
}

TEST_F(HostMemory, LocksAreCounted) {
  MemHandle handle = utils().NewHandle(4);
  utils().LockHandle(handle);
  utils().LockHandle(handle);
  EXPECT_THAT(host_.LeakReport(), ElementsAre(HasSubstr("locked 2 time(s)")));
  utils().UnlockHandle(handle);
  utils().UnlockHandle(handle);
  EXPECT_THAT(host_.Problems(), IsEmpty());
  utils().UnlockHandle(handle);
  EXPECT_THAT(host_.Problems(), ElementsAre("UnlockHandle of handle #1, which is not locked"));
  host_.ClearProblems();
  utils().LockHandle(handle);
  utils().DisposeHandle(handle);
  EXPECT_THAT(host_.Problems(), ElementsAre("DisposeHandle of handle #1 while it is locked 1 time(s)"));
}

TEST_F(HostMemory, UnknownAndNullHandlesAreReported) {
  void* notAHandleSlot = nullptr;
  utils().LockHandle(&notAHandleSlot);
  utils().DisposeHandle(nullptr);
  EXPECT_THAT(host_.Problems(), ElementsAre("LockHandle of an unknown handle",
                                            "DisposeHandle of a null handle"));
}

TEST_F(HostMemory, NewHandleFailsOnDemandAndForAbsurdSizes) {
  host_.FailCall(Callback::NewHandle, 2, 0);
  MemHandle first = utils().NewHandle(24);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(utils().NewHandle(24), nullptr);
  MemHandle third = utils().NewHandle(24);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(utils().NewHandle(uint64_t{1} << 62), nullptr);
  utils().DisposeHandle(first);
  utils().DisposeHandle(third);

  // Through the plug-in: setup without memory reports it and leaves no handle.
  host_.FailCall(Callback::NewHandle, 1, 0);
  EXPECT_EQ(host_.SequenceSetup(), kHostCodeOutOfMemory);
  EXPECT_EQ(host_.output().sequenceData, nullptr);
  EXPECT_EQ(host_.LiveHandles(), 0u);
}

TEST_F(HostMemory, CheckoutNeverCheckedInIsReported) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  ASSERT_EQ(host_.Send(kFakeCheckoutAndKeep), 0);
  EXPECT_EQ(host_.OutstandingCheckouts(), 1);
  EXPECT_THAT(host_.Problems(), IsEmpty());
  EXPECT_THAT(host_.CheckLeaks(),
              ElementsAre("parameter 1 checked out at time 0 was never checked in"));
}

TEST_F(HostMemory, CheckinWithoutCheckoutIsReportedButARefusedCheckoutIsNot) {
  ParamRecord record{};
  // Reported only: the answer is the production host's, which takes any record back.
  EXPECT_EQ(interact().CheckinParam(ref(), &record), 0);
  EXPECT_THAT(host_.Problems(), ElementsAre("CheckinParam of a record that was never checked out"));
  host_.ClearProblems();

  // The plug-in checks a record in even when its checkout was refused.
  host_.FailCall(Callback::CheckoutParam, 1, 3);
  EXPECT_EQ(interact().CheckoutParam(ref(), 0, 0, 1, 24, &record), 3);
  EXPECT_EQ(interact().CheckinParam(ref(), &record), 0);
  EXPECT_THAT(host_.CheckLeaks(), IsEmpty());
}

}  // namespace
}  // namespace hostsim
