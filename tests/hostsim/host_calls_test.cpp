#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host_fixture.h"

namespace hostsim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using HostCalls = FakeHostTest;

std::vector<std::string> Logged(const Host& host) {
  std::vector<std::string> lines;
  for (const CallEntry& entry : host.calls()) lines.push_back(entry.ToString());
  return lines;
}

TEST_F(HostCalls, AddParamRefusedAtTheThirdCallEndsSetup) {
  host_.FailCall(Callback::AddParam, 3, 7);
  EXPECT_EQ(host_.ParamSetup(), 7);
  EXPECT_EQ(host_.declaredParams().size(), 2u);
  EXPECT_EQ(host_.CountCalls(Callback::AddParam), 3u);
  EXPECT_EQ(host_.output().paramCount, 0);
}

TEST_F(HostCalls, EveryCallbackCanFailAtItsKthCall) {
  ParamRecord record{};
  PixelBuffer a(1, 1, Depth::k8);
  PixelBuffer b(1, 1, Depth::k8);
  char text[16] = "";
  // Each row makes one call and tells whether it answered as a failure.
  struct Case {
    Callback callback;
    std::function<bool()> callFailed;
  };
  const std::vector<Case> cases = {
      {Callback::AddParam, [&] { return interact().AddParam(ref(), -1, &record) == 5; }},
      {Callback::CheckAbort, [&] { return interact().CheckAbort(ref()) == 5; }},
      {Callback::ReportProgress, [&] { return interact().ReportProgress(ref(), 1, 2) == 5; }},
      {Callback::CheckoutParam,
       [&] {
         const bool failed = interact().CheckoutParam(ref(), 0, 0, 1, 24, &record) == 5;
         interact().CheckinParam(ref(), &record);
         return failed;
       }},
      {Callback::CheckinParam,
       [&] {
         interact().CheckoutParam(ref(), 0, 0, 1, 24, &record);
         const bool failed = interact().CheckinParam(ref(), &record) == 5;
         if (failed) interact().CheckinParam(ref(), &record);
         return failed;
       }},
      {Callback::CopyPixels,
       [&] { return utils().CopyPixels(ref(), &a.world(), &b.world(), nullptr, nullptr) == 5; }},
      {Callback::NewHandle,
       [&] {
         MemHandle handle = utils().NewHandle(4);
         if (handle != nullptr) utils().DisposeHandle(handle);
         return handle == nullptr;
       }},
      {Callback::LockHandle,
       [&] {
         MemHandle handle = utils().NewHandle(4);
         const bool failed = utils().LockHandle(handle) == nullptr;
         if (!failed) utils().UnlockHandle(handle);
         utils().DisposeHandle(handle);
         return failed;
       }},
      {Callback::UnlockHandle,
       [&] {
         MemHandle handle = utils().NewHandle(4);
         utils().LockHandle(handle);
         utils().UnlockHandle(handle);
         const bool failed = host_.LeakReport().back().find("locked 1") != std::string::npos;
         if (failed) utils().UnlockHandle(handle);
         utils().DisposeHandle(handle);
         return failed;
       }},
      {Callback::DisposeHandle,
       [&] {
         MemHandle handle = utils().NewHandle(4);
         utils().DisposeHandle(handle);
         const bool failed = host_.LiveHandles() == 1;
         if (failed) utils().DisposeHandle(handle);
         return failed;
       }},
      {Callback::HostCos, [&] { return utils().HostCos(0.0) == 5.0; }},
      {Callback::HostSqrt, [&] { return utils().HostSqrt(4.0) == 5.0; }},
      {Callback::HostSprintf, [&] { return utils().HostSprintf(text, "%d", 1) == 5; }},
      {Callback::HostStrcpy, [&] { return utils().HostStrcpy(text, "x") == nullptr; }},
  };
  ASSERT_EQ(cases.size(), kCallbackCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(CallbackName(c.callback));
    host_.FailCall(c.callback, 2, 5);
    EXPECT_FALSE(c.callFailed());
    EXPECT_TRUE(c.callFailed());
    EXPECT_FALSE(c.callFailed());
  }
  EXPECT_THAT(host_.Problems(), IsEmpty());
  EXPECT_THAT(host_.CheckLeaks(), IsEmpty());
}

TEST_F(HostCalls, FailuresCountFromNowAndCanBeCleared) {
  interact().CheckAbort(ref());
  host_.FailCall(Callback::CheckAbort, 1, 9);
  host_.FailCall(Callback::CheckAbort, 3, 8);
  EXPECT_EQ(interact().CheckAbort(ref()), 9);
  EXPECT_EQ(interact().CheckAbort(ref()), 0);
  EXPECT_EQ(interact().CheckAbort(ref()), 8);
  host_.FailCall(Callback::CheckAbort, 1, 9);
  host_.ClearFailures();
  EXPECT_EQ(interact().CheckAbort(ref()), 0);
  EXPECT_THROW(host_.FailCall(Callback::CheckAbort, 0, 1), HostError);
}

TEST_F(HostCalls, CancelFlagStopsAbortAndProgressWhileSet) {
  std::atomic<bool> cancel{false};
  host_.SetCancelFlag(&cancel, 12);
  std::vector<std::pair<int32_t, int32_t>> progress;
  host_.SetProgressObserver([&](int32_t done, int32_t total) { progress.emplace_back(done, total); });
  EXPECT_EQ(interact().CheckAbort(ref()), 0);
  EXPECT_EQ(interact().ReportProgress(ref(), 1, 10), 0);
  cancel = true;
  EXPECT_EQ(interact().CheckAbort(ref()), 12);
  EXPECT_EQ(interact().ReportProgress(ref(), 2, 10), 12);
  cancel = false;
  EXPECT_EQ(interact().ReportProgress(ref(), 3, 10), 0);
  EXPECT_THAT(progress, ElementsAre(std::pair{1, 10}, std::pair{2, 10}, std::pair{3, 10}));
}

TEST_F(HostCalls, LoggingOffCountsButStoresNothing) {
  host_.SetLogCalls(false);
  host_.FailCall(Callback::CheckAbort, 2, 7);
  EXPECT_EQ(interact().CheckAbort(ref()), 0);
  EXPECT_EQ(interact().CheckAbort(ref()), 7);
  EXPECT_EQ(interact().ReportProgress(ref(), 1, 2), 0);
  EXPECT_THAT(host_.calls(), IsEmpty());
  EXPECT_EQ(host_.CountCalls(Callback::CheckAbort), 2u);
  EXPECT_EQ(host_.CountCalls(Callback::ReportProgress), 1u);

  host_.SetLogCalls(true);
  EXPECT_EQ(interact().CheckAbort(ref()), 0);
  ASSERT_EQ(host_.calls().size(), 1u);
  EXPECT_EQ(host_.calls()[0].ToString(), "CheckAbort()");
}

TEST_F(HostCalls, LogKeepsOrderAndArguments) {
  ASSERT_EQ(host_.ParamSetup(), 0);
  ASSERT_EQ(host_.SequenceSetup(), 0);
  host_.ClearCalls();
  PixelBuffer layer(3, 2, Depth::k8);
  PixelBuffer out(3, 2, Depth::k8);
  FrameTiming timing;
  timing.currentTime = 48;
  timing.localTimeStep = 24;
  timing.timeScale = 600;
  ASSERT_EQ(host_.Render(timing, layer, out), 0);
  const std::vector<std::string> lines = Logged(host_);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "CopyPixels(3, 2, 8, 3, 2, 8)");
  EXPECT_EQ(lines[1], "CheckoutParam(2, 24, 24, 600)");
  EXPECT_EQ(lines[2], "CheckinParam(2)");
  EXPECT_THAT(lines[3], HasSubstr("HostSprintf() \"t=48 "));
  EXPECT_EQ(host_.CountCalls(Callback::CheckoutParam), 1u);
  host_.SequenceSetdown();
  EXPECT_EQ(host_.calls().back().ToString(), "DisposeHandle(1)");
  host_.ClearCalls();
  EXPECT_THAT(host_.calls(), IsEmpty());
  EXPECT_EQ(host_.CountCalls(Callback::DisposeHandle), 0u);
}

TEST_F(HostCalls, MathIsTheCLibrarysCountedButNotLogged) {
  for (double x : {0.0, 1.0, -2.5, 1e10}) {
    EXPECT_EQ(utils().HostCos(x), std::cos(x));
    EXPECT_EQ(utils().HostSqrt(std::fabs(x)), std::sqrt(std::fabs(x)));
  }
  EXPECT_TRUE(std::isnan(utils().HostSqrt(-1.0)));
  EXPECT_EQ(host_.CountCalls(Callback::HostCos), 4u);
  EXPECT_EQ(host_.CountCalls(Callback::HostSqrt), 5u);
  EXPECT_THAT(host_.calls(), IsEmpty());
  host_.SetLogMathCalls(true);
  utils().HostCos(0.5);
  EXPECT_THAT(Logged(host_), ElementsAre("HostCos()"));
}

TEST_F(HostCalls, TextHelpersFormatAndCopy) {
  char buffer[64];
  EXPECT_EQ(utils().HostSprintf(buffer, "%s\r%s, v%d.%d", "A", "B", 2, -3), 10);
  EXPECT_STREQ(buffer, "A\rB, v2.-3");
  EXPECT_EQ(utils().HostStrcpy(buffer, "Out of memory.. 1:1"), buffer);
  EXPECT_STREQ(buffer, "Out of memory.. 1:1");
  EXPECT_EQ(host_.calls().back().text, "Out of memory.. 1:1");
  // Through the plug-in's own variadic call.
  ASSERT_EQ(host_.About(), 0);
  EXPECT_STREQ(host_.output().message, "fake 42");
  EXPECT_THAT(host_.Problems(), IsEmpty());
}

TEST_F(HostCalls, RunawaySprintfWritesNothing) {
  std::vector<char> buffer(kMaxSprintfBytes + 16, 'x');
  const std::string longText(kMaxSprintfBytes, 'a');
  EXPECT_EQ(utils().HostSprintf(buffer.data(), "%s", longText.c_str()), -1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');
  EXPECT_THAT(host_.Problems(), ElementsAre(HasSubstr("HostSprintf result of 4096")));
}

TEST_F(HostCalls, MalformedCopiesAreRefusedWithACode) {
  PixelBuffer small(2, 2, Depth::k8);
  PixelBuffer wide(3, 2, Depth::k8);
  PixelBuffer deep(2, 2, Depth::k16);
  const HostRect part{0, 0, 1, 1};
  struct Case {
    const char* name;
    const PixelWorld* source;
    PixelWorld* destination;
    const HostRect* rect;
  };
  const Case cases[] = {
      {"sizes differ", &small.world(), &wide.world(), nullptr},
      {"depths differ", &small.world(), &deep.world(), nullptr},
      {"part of a buffer", &small.world(), &small.world(), &part},
      {"null world", nullptr, &small.world(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(utils().CopyPixels(ref(), c.source, c.destination, c.rect, nullptr), 0);
  }
  EXPECT_EQ(host_.Problems().size(), 4u);
}

TEST_F(HostCalls, ForeignEffectRefIsRefused) {
  int stranger = 0;
  EXPECT_EQ(interact().CheckAbort(&stranger), kHostBadCallCode);
  EXPECT_THAT(host_.Problems(), ElementsAre("CheckAbort called with a foreign effectRef"));
}

}  // namespace
}  // namespace hostsim
