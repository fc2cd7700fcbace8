/*
 * Walks the text once, copying what is fit to show and escaping the rest. ASCII is settled byte by
 * byte; from 0x80 up, Utf8Sequence decides whether a whole character starts at the position, and
 * its code point then decides between copying and escaping. Each branch moves forward by at least
 * one byte, so the loop ends on any input.
 */
#include "platform/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace brivane_cli {
namespace {

void AppendByteEscape(std::string& out, unsigned char byte) {
  // Room for the backslash, the x, two hex digits and the terminating zero.
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
  out += escape;
}

// The length of the well-formed UTF-8 sequence that starts text[at] and its
// code point, or 0 when the bytes there are not one (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF).
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t minimum = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  // The caller keeps `at` below the size, so the subtraction cannot wrap; a sequence cut off by
  // the end of the text is refused before its missing bytes are read.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
  }
  // Some bad forms show only in the decoded value: E0 80 AF gives 0x2F, below the minimum of 0x800
  // for three bytes.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

// Characters that move or reorder the text around them on a terminal.
bool IsLayoutControl(uint32_t codePoint) {
  return codePoint == 0x2028 || codePoint == 0x2029 || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      if (byte == '\n') out += "\\n";
      else if (byte == '\r') out += "\\r";
      else if (byte == '\t') out += "\\t";
      else AppendByteEscape(out, byte);
      ++at;
      continue;
    }
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(text, at, codePoint);
    if (length == 0) {
      AppendByteEscape(out, byte);
      // Only one byte is skipped, so a valid character right after a stray byte is still
      // recognised.
      ++at;
    } else if (codePoint < 0xA0) {  // C1 controls
      // The bytes are escaped one by one: C2 9B becomes \xC2\x9B.
      for (size_t i = 0; i < length; ++i) AppendByteEscape(out, static_cast<unsigned char>(text[at + i]));
      at += length;
    } else if (IsLayoutControl(codePoint)) {
      // The code points that reach this have four hex digits, so the escape takes eight characters
      // and a zero.
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(codePoint));
      out += escape;
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace brivane_cli
