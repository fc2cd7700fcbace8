// A render takes nothing from the heap. The test binary replaces the global
// allocation functions with counting ones and drives the real export through a
// minimal host whose callbacks allocate nothing either, so every allocation
// inside the counted window would be the plug-in's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "abi/host_abi.h"
#include "brivane_host/plugin_library.h"

#include "support/counting_allocator.h"

namespace brivane {

namespace {

#if defined(BRIVANE_COUNT_ALLOCATIONS)

// --- A host in miniature: fixed sliders, one cache slot, no logging. ---

struct MiniHost {
  int32_t sliders[8] = {0, 1000 << 16, 1 << 16, 2 << 16, 1 << 16, 2 << 16, 1 << 16, 1 << 15};
  void* slot = nullptr;
  alignas(8) unsigned char block[24] = {};
  int checkouts = 0;
  int checkins = 0;
  int progressCalls = 0;
};

MiniHost* gHost = nullptr;  // the utility callbacks carry no effectRef

int32_t CheckAbort(void*) { return 0; }
int32_t ReportProgress(void* ref, int32_t, int32_t) {
  ++static_cast<MiniHost*>(ref)->progressCalls;
  return 0;
}
int32_t CheckoutParam(void* ref, int32_t index, int32_t, int32_t, uint32_t, ParamRecord* record) {
  MiniHost& host = *static_cast<MiniHost*>(ref);
  ++host.checkouts;
  record->u.slider.value = host.sliders[index];
  return 0;
}
int32_t CheckinParam(void* ref, ParamRecord*) {
  ++static_cast<MiniHost*>(ref)->checkins;
  return 0;
}
int32_t CopyPixels(void*, const PixelWorld* source, PixelWorld* destination, const HostRect*, const HostRect*) {
  const size_t pixelBytes = (source->worldFlags & kWorldFlagDeep) ? 8 : 4;
  for (int32_t y = 0; y < source->height; ++y) {
    std::memcpy(static_cast<char*>(destination->data) + y * destination->rowBytes,
                static_cast<const char*>(source->data) + y * source->rowBytes, pixelBytes * source->width);
  }
  return 0;
}
MemHandle NewHandle(uint64_t) {
  gHost->slot = gHost->block;
  return &gHost->slot;
}
void* LockHandle(MemHandle handle) { return *handle; }
void UnlockHandle(MemHandle) {}
void DisposeHandle(MemHandle handle) { *handle = nullptr; }
double HostCos(double value) { return std::cos(value); }
double HostSqrt(double value) { return std::sqrt(value); }
int32_t HostSprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, 256, format, args);
  va_end(args);
  return written;
}
char* HostStrcpy(char* buffer, const char* text) { return std::strcpy(buffer, text); }

const HostUtilities kUtilities = {CopyPixels, NewHandle, LockHandle, UnlockHandle, DisposeHandle,
                                  HostCos,    HostSqrt,  HostSprintf, HostStrcpy};

TEST(NoAllocation, RenderTakesNothingFromTheHeapAndReturnsEveryRecord) {
  brivane_host::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  const MainEntryFn mainEntry = library.mainEntry();
  MiniHost host;
  gHost = &host;
  int32_t serviceBroker = 0;

  HostInput input{};
  input.interact = {nullptr, CheckAbort, ReportProgress, CheckoutParam, CheckinParam};
  input.utils = &kUtilities;
  input.effectRef = &host;
  input.quality = 1;
  input.timeStep = 1;
  input.localTimeStep = 1;
  input.timeScale = 24;
  input.downsampleX = input.downsampleY = input.pixelAspect = {1, 1};
  input.serviceBroker = &serviceBroker;
  HostOutput output{};
  ASSERT_EQ(mainEntry(kCommandSequenceSetup, &input, &output, nullptr, nullptr, nullptr), 0);
  input.sequenceData = output.sequenceData;

  for (int32_t deep : {0, 1}) {
    constexpr int32_t kWidth = 320, kHeight = 180;
    const int64_t rowBytes = kWidth * (deep ? 8 : 4);
    std::vector<unsigned char> layerPixels(rowBytes * kHeight, 0x40), outPixels(rowBytes * kHeight);
    std::vector<ParamRecord> records(8);
    std::vector<ParamRecord*> params(8);
    for (int i = 0; i < 8; ++i) {
      records[i].u.slider.value = host.sliders[i];
      params[i] = &records[i];
    }
    records[0].u.layer = PixelWorld{deep, 0, layerPixels.data(), rowBytes, kWidth, kHeight};
    PixelWorld out{deep, 0, outPixels.data(), rowBytes, kWidth, kHeight};

    // Still and streaked; in order (incremental) and after a jump (sampled).
    for (int32_t shutter : {0, 1 << 15}) {
      for (int32_t time : {5, 6, 40}) {
        SCOPED_TRACE(::testing::Message() << "deep " << deep << " shutter " << shutter << " time " << time);
        input.currentTime = time;
        input.shutterAngle = shutter;
        host.progressCalls = 0;
        gAllocations = 0;
        gCounting = true;
        const int32_t code = mainEntry(kCommandRender, &input, &output, params.data(), &out, nullptr);
        gCounting = false;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(gAllocations.load(), 0);
        EXPECT_GT(host.progressCalls, 0);
        EXPECT_EQ(host.checkouts, host.checkins);
      }
    }
  }
  EXPECT_GT(host.checkouts, 0);
  ASSERT_EQ(mainEntry(kCommandSequenceSetdown, &input, &output, nullptr, nullptr, nullptr), 0);

  EXPECT_TRUE(CounterSeesAnAllocation());
}

#else

TEST(NoAllocation, RenderTakesNothingFromTheHeapAndReturnsEveryRecord) {
  GTEST_SKIP() << "the address sanitizer owns the allocation functions";
}

#endif

}  // namespace

}  // namespace brivane
