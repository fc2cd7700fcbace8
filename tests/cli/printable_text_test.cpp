// What an error line may carry to the terminal: readable text as it is,
// everything a terminal would act on as a visible escape.
#include <gtest/gtest.h>

#include <string>

#include "platform/printable_text.h"

namespace {

using brivane_cli::PrintableText;

struct Case {
  const char* what;
  std::string text;
  std::string printable;
};

TEST(PrintableTextTest, KeepsReadableTextAndEscapesTheRest) {
  const Case cases[] = {
      {"plain ASCII", "cannot read image 'a b~.png': bad", "cannot read image 'a b~.png': bad"},
      {"empty", "", ""},
      {"Windows path", "C:\\frames\\in.png", "C:\\frames\\in.png"},
      {"two-byte letters", "s_\xC3\xB4_0001.png \xC3\xAFn.png", "s_\xC3\xB4_0001.png \xC3\xAFn.png"},
      {"three-byte snowflake", "\xE2\x9D\x84.png", "\xE2\x9D\x84.png"},
      {"four-byte emoji", "\xF0\x9F\x8C\xA8", "\xF0\x9F\x8C\xA8"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"no-break space, first after C1", "\xC2\xA0", "\xC2\xA0"},
      {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"escape sequence", "\x1B[2J", "\\x1B[2J"},
      {"bell, NUL and unit separator", std::string("\x07\0\x1F", 3), "\\x07\\x00\\x1F"},
      {"DEL", "\x7F", "\\x7F"},
      {"C1 control in UTF-8 (CSI)", "\xC2\x9B" "31m", "\\xC2\\x9B31m"},
      {"C1 control NEL", "\xC2\x85", "\\xC2\\x85"},
      {"Latin-1 byte, not UTF-8", "\xF4n.png", "\\xF4n.png"},
      {"lone continuation byte", "\x80", "\\x80"},
      {"cut-off sequence at the end", "a\xE2\x9D", "a\\xE2\\x9D"},
      {"cut-off sequence mid-text", "\xE2\x9D" "x", "\\xE2\\x9Dx"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"overlong three-byte", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"UTF-16 surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"never a lead byte", "\xFF\xFE", "\\xFF\\xFE"},
      {"right-to-left override", "a\xE2\x80\xAE" "b", "a\\u{202E}b"},
      {"line separator", "\xE2\x80\xA8", "\\u{2028}"},
      {"first strong isolate", "\xE2\x81\xA8", "\\u{2068}"},
      {"raw PNG chunk type", "PNG read error: \x01\x07\n\x7F: invalid chunk type",
       "PNG read error: \\x01\\x07\\n\\x7F: invalid chunk type"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.printable) << c.what;
}

// Whatever goes in, what comes out has no byte a terminal acts on and is
// well-formed UTF-8 (checked by the function itself: escaping is idempotent).
TEST(PrintableTextTest, EveryByteValueComesOutPrintable) {
  for (int first = 0; first < 256; ++first) {
    // Steps of 5 still reach the ranges that matter after a lead byte: 0x82 after 0xC2 is a C1
    // control, 0xA0 a printable character. The closing '>' cuts off any longer sequence.
    for (int second = 0; second < 256; second += 5) {
      // The brace list builds a string of exactly four characters, so a zero byte stays in the
      // text.
      const std::string text = {'<', static_cast<char>(first), static_cast<char>(second), '>'};
      const std::string printable = PrintableText(text);
      for (const char c : printable) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative and fail
        // the check.
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "bytes " << first << " " << second;
      }
      // A second pass can only leave the text alone if escapes are plain ASCII, their backslashes
      // are kept and whatever else remains is valid UTF-8.
      ASSERT_EQ(PrintableText(printable), printable) << "bytes " << first << " " << second;
    }
  }
}

}  // namespace
