#include "entry/about_text.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "abi/plugin_facts.h"

namespace brivane {

namespace {

constexpr char kProductLine[] = "Ostrel Effects HD 1.9.1";
constexpr char kPlatformLabel[] = "Win x64";
constexpr char kDescriptionBreak[] = "\r\r";
constexpr char kDescription[] = "Simulates falling snow with depth.";

// The copyright line, two carriage returns and the description, joined at
// compile time into the one text the about format takes.
template <size_t A, size_t B, size_t C>
constexpr std::array<char, A + B + C - 2> JoinTexts(const char (&a)[A], const char (&b)[B],
                                                    const char (&c)[C]) {
  std::array<char, A + B + C - 2> joined{};
  size_t at = 0;
  for (size_t i = 0; i + 1 < A; ++i) joined[at++] = a[i];
  for (size_t i = 0; i + 1 < B; ++i) joined[at++] = b[i];
  for (size_t i = 0; i + 1 < C; ++i) joined[at++] = c[i];
  joined[at] = '\0';
  return joined;
}
constexpr auto kCopyrightAndDescription = JoinTexts(kCopyrightLine, kDescriptionBreak, kDescription);

constexpr size_t kComposeBufferSize = 1280;
constexpr size_t kMessageCut = 255;

// The five fixed lines take 96 characters besides the copyright line; with the
// host's text of at most 255 characters the whole always fits the buffer.
static_assert(96 + sizeof(kCopyrightLine) - 1 + kMessageCut < kComposeBufferSize);

}  // namespace

int32_t ComposeAboutText(const HostInput& input, HostOutput& output) {
  // The host's message is appended, but the host does not promise that it
  // ends in a NUL: read at most the field's 256 bytes, as a terminated text.
  char hostText[sizeof(output.message)];
  std::memcpy(hostText, output.message, sizeof(hostText));
  hostText[sizeof(hostText) - 1] = '\0';

  // Empty until the host writes into it: a host whose print fails or writes
  // nothing leaves an empty text here, never bytes nobody wrote.
  char composed[kComposeBufferSize] = {};
  const int32_t printed =
      input.utils->HostSprintf(composed, "%s\r%s, v%d.%d  (%s)\r%s%s", kProductLine, kDisplayName,
                               static_cast<int>(kVersionMajor), static_cast<int>(kVersionMinor),
                               kPlatformLabel, kCopyrightAndDescription.data(), hostText);
  if (printed < 0) composed[0] = '\0';  // a failed print may have left part of a text
  composed[kMessageCut] = '\0';
  input.utils->HostSprintf(output.message, "%s", composed);
  return kHostCodeOk;
}

}  // namespace brivane
