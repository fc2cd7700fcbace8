// The about command through the real MainEntry: the five lines, the host's
// own text appended, and the cut at 255 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entry/about_text.h"
#include "hostsim/host.h"
#include "plugin_fixture.h"

namespace brivane {

namespace {

const std::string kAboutText = std::string("Ostrel Effects HD 1.9.1\r") +
                               "Brivane (obsolete), v2.2  (Win x64)\r" + kCopyrightLine +
                               "\r\rSimulates falling snow with depth.";

std::string MessageOf(const HostOutput& output) {
  return std::string(output.message, strnlen(output.message, sizeof(output.message)));
}

TEST(About, EmptyMessageGivesTheFiveLines) {
  hostsim::Host host(Plugin());
  host.output().outFlags = 0x40;
  EXPECT_EQ(host.Send(kCommandAbout), 0);
  const std::string text = MessageOf(host.output());
  EXPECT_EQ(text, kAboutText);
  EXPECT_EQ(text.size(), 96 + std::strlen(kCopyrightLine));
  EXPECT_EQ(text.find('\n'), std::string::npos) << "lines break with carriage returns only";

  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Brivane (obsolete), v2.2  (Win x64)");
  EXPECT_EQ(lines[2], kCopyrightLine);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(host.output().outFlags, 0x40) << "about sets no flag";
  EXPECT_EQ(host.CountCalls(hostsim::Callback::HostSprintf), 2u);
}

TEST(About, HostTextIsAppendedAndTheWholeCutAt255) {
  struct AboutCase {
    const char* what;
    std::string hostText;
  };
  const AboutCase cases[] = {
      {"short", "Hello"},
      {"just fits", std::string(255 - kAboutText.size(), 'a')},
      {"one too many", std::string(256 - kAboutText.size(), 'b')},
      {"long", std::string(200, 'c')},
      {"the whole field", std::string(255, 'd')},
  };
  for (const AboutCase& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Host host(Plugin());
    std::memset(host.output().message, 0, sizeof(host.output().message));
    std::memcpy(host.output().message, c.hostText.data(), c.hostText.size());
    EXPECT_EQ(host.Send(kCommandAbout), 0);
    EXPECT_EQ(MessageOf(host.output()), (kAboutText + c.hostText).substr(0, 255));
    EXPECT_LE(strnlen(host.output().message, 256), 255u);
  }
}

TEST(About, MessageWithoutTerminatorIsReadNoFurtherThanItsField) {
  hostsim::Host host(Plugin());
  std::memset(host.output().message, 'x', sizeof(host.output().message));
  EXPECT_EQ(host.Send(kCommandAbout), 0);
  EXPECT_EQ(MessageOf(host.output()), (kAboutText + std::string(255, 'x')).substr(0, 255));
  EXPECT_TRUE(host.Problems().empty());
}

// Fills the stack below the caller with 0xCD, so that a buffer the about
// command reads before anything was written into it shows that pattern
// instead of whatever bytes happen to lie there.
[[gnu::noinline]] void PaintStackBelow() {
  volatile unsigned char area[64 * 1024];
  for (size_t i = 0; i < sizeof(area); ++i) area[i] = 0xCD;
}

// A host whose first HostSprintf fails or writes nothing: the text is
// empty, never bytes nobody wrote. When only the second call fails, the
// message keeps what the host had put there.
TEST(About, FailingHostSprintfLeavesAWellDefinedMessage) {
  struct FailureCase {
    const char* what;
    int call;  // which HostSprintf call of the command fails
    int32_t code;
    std::string expected;
  };
  const FailureCase cases[] = {
      {"the composing call fails", 1, -1, ""},
      {"the composing call writes nothing and answers 0", 1, 0, ""},
      {"the composing call answers a host code", 1, 1001, ""},
      {"the copying call fails", 2, -1, "Hello"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Host host(Plugin());
    std::memset(host.output().message, 0, sizeof(host.output().message));
    std::memcpy(host.output().message, "Hello", 5);
    host.FailCall(hostsim::Callback::HostSprintf, c.call, c.code);
    PaintStackBelow();
    EXPECT_EQ(host.Send(kCommandAbout), 0);
    const std::string text = MessageOf(host.output());
    EXPECT_EQ(text.find('\xCD'), std::string::npos) << "unwritten bytes reached the message";
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(host.Problems().empty());
  }
}

}  // namespace

}  // namespace brivane
