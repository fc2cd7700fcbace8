// Every command code through the real MainEntry: its result, and which
// fields of HostOutput it writes or leaves as the host had them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostsim/host.h"
#include "plugin_fixture.h"

namespace {

enum OutputField : unsigned {
  kVersion = 1,
  kParamCount = 2,
  kOutFlags = 4,
  kMessage = 8,
  kSequenceData = 16,
};

void FillOutputWithMarkers(HostOutput& output) {
  output.version = 0xDEADBEEF;
  output.paramCount = -5;
  output.outFlags = 0x100;
  std::memset(output.message, 0, sizeof(output.message));
  std::strcpy(output.message, "left by the host");
  output.sequenceData = nullptr;
}

unsigned ChangedFields(const HostOutput& before, const HostOutput& after) {
  unsigned changed = 0;
  if (after.version != before.version) changed |= kVersion;
  if (after.paramCount != before.paramCount) changed |= kParamCount;
  if (after.outFlags != before.outFlags) changed |= kOutFlags;
  if (std::memcmp(after.message, before.message, sizeof(before.message)) != 0) changed |= kMessage;
  if (after.sequenceData != before.sequenceData) changed |= kSequenceData;
  return changed;
}

TEST(Commands, EachCodeGivesItsResultAndWritesOnlyItsFields) {
  struct CommandCase {
    HostCommand command;
    int32_t result;
    unsigned mustChange;
    unsigned mayChange;  // beyond mustChange
  };
  const CommandCase cases[] = {
      {0, 0, kMessage, 0},
      {1, 0, kVersion | kOutFlags, 0},
      {2, 0, 0, 0},
      {3, 0, 0, 0},
      {4, 0, kParamCount, 0},
      {5, 0, kSequenceData, 0},
      {6, 0, kSequenceData, 0},
      {7, 0, 0, 0},
      {8, 0, 0, kSequenceData},
      {9, 0, 0, 0},
      {10, 0, 0, 0},
      {11, 516, 0, 0},  // the stand-in's records carry no service broker here
      {12, 0, 0, 0},
      {0x7FFFFFFF, 0, 0, 0},
      {0x80000000, 0, 0, 0},
      {0xFFFFFFFF, 0, 0, 0},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.command));
    hostsim::Host host(Plugin());
    FillOutputWithMarkers(host.output());
    if (c.command == kCommandRender) host.input().serviceBroker = nullptr;
    const HostOutput before = host.output();

    EXPECT_EQ(host.Send(c.command), c.result);
    const unsigned changed = ChangedFields(before, host.output());
    EXPECT_EQ(changed & c.mustChange, c.mustChange);
    EXPECT_EQ(changed & ~(c.mustChange | c.mayChange), 0u);

    host.SequenceSetdown();  // frees a cache the row left
    EXPECT_TRUE(host.CheckLeaks().empty());
  }
}

TEST(Commands, RenderWithoutServiceBrokerEndsBeforeTheDriverStarts) {
  for (const hostsim::Depth depth : {hostsim::Depth::k8, hostsim::Depth::k16}) {
    SCOPED_TRACE(depth == hostsim::Depth::k8 ? "8-bit" : "16-bit");
    // A whole instance with every record in place, so that only the missing
    // broker can stop the render.
    hostsim::Host host(Plugin());
    ASSERT_EQ(host.ParamSetup(), 0);
    ASSERT_EQ(host.SequenceSetup(), 0);
    hostsim::PixelBuffer layer(5, 3, depth);
    layer.Fill({200, 10, 20, 30});
    hostsim::PixelBuffer out(5, 3, depth, 8);
    out.Fill({11, 22, 33, 44});
    const auto pixelsBefore = out.CanonicalBytes();
    const PixelWorld worldBefore = out.world();
    host.input().serviceBroker = nullptr;
    const HostOutput outputBefore = host.output();
    host.ClearCalls();

    EXPECT_EQ(host.Render(hostsim::FrameTiming{}, layer, out), 516);
    EXPECT_EQ(out.CanonicalBytes(), pixelsBefore);
    EXPECT_EQ(std::memcmp(&out.world(), &worldBefore, sizeof(worldBefore)), 0);
    EXPECT_EQ(host.calls().size(), 0u) << "no callback: not even the copy of the layer";
    EXPECT_EQ(ChangedFields(outputBefore, host.output()), 0u);
    EXPECT_EQ(host.SequenceSetdown(), 0);
  }
}

TEST(Commands, GlobalSetupWritesTheVersionAndAddsItsFlagsToTheHosts) {
  const int32_t hostFlags[] = {0, 0x100, 0x2200006, 0x1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)};
  for (const int32_t flags : hostFlags) {
    SCOPED_TRACE(flags);
    hostsim::Host host(Plugin());
    FillOutputWithMarkers(host.output());
    host.output().outFlags = flags;
    const HostOutput before = host.output();

    EXPECT_EQ(host.Send(kCommandGlobalSetup), 0);
    EXPECT_EQ(host.output().version, 0x110600u);
    EXPECT_EQ(host.output().outFlags, static_cast<int32_t>(static_cast<uint32_t>(flags) | 0x2200006u));
    EXPECT_EQ(host.output().paramCount, before.paramCount);
    EXPECT_EQ(std::memcmp(host.output().message, before.message, sizeof(before.message)), 0);
  }
  hostsim::Host host(Plugin());
  host.output().outFlags = 0x100;
  host.Send(kCommandGlobalSetup);
  EXPECT_EQ(host.output().outFlags, 0x2200106);
}

TEST(Commands, NullRecordsGiveTheInternalCodeInsteadOfACrash) {
  hostsim::PluginLibrary& plugin = Plugin();
  HostOutput output{};
  HostInput input{};
  for (const HostCommand command : {0u, 1u, 4u, 5u, 6u, 8u, 11u}) {
    SCOPED_TRACE(command);
    // Global setup reads no HostInput, so it has no need of one.
    const int32_t withoutInput = command == kCommandGlobalSetup ? 0 : 516;
    EXPECT_EQ(plugin.mainEntry()(command, nullptr, &output, nullptr, nullptr, nullptr), withoutInput);
    EXPECT_EQ(plugin.mainEntry()(command, &input, nullptr, nullptr, nullptr, nullptr), 516);
  }
  // Commands that do nothing need no records.
  EXPECT_EQ(plugin.mainEntry()(2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
