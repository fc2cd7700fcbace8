// The error line of the built program stays one printable line whatever the
// names and the file contents it quotes hold.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_brivane.h"

namespace {

using cli_test::RunBrivane;
using cli_test::RunResult;
using cli_test::ScratchDir;

void AppendBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// A zlib stream of one stored (uncompressed) block.
std::string StoredZlib(const std::string& data) {
  std::string out = "\x78\x01\x01";
  const auto size = static_cast<uint16_t>(data.size());
  out += {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(~size),
          static_cast<char>(~size >> 8)};
  out += data;
  uint32_t a = 1, b = 0;
  for (const char c : data) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  AppendBig32(out, (b << 16) | a);
  return out;
}

void AppendChunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBig32(png, static_cast<uint32_t>(data.size()));
  png += type + data;
  AppendBig32(png, Crc32(type + data));
}

// A 2x2 RGB PNG with a chunk of type `strangeType` after its header, or, when
// `strangeHeader`, with that type in place of the header's.
std::string PngWithChunkType(const std::string& strangeType, bool strangeHeader) {
  std::string header;
  AppendBig32(header, 2);
  AppendBig32(header, 2);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, strangeHeader ? strangeType : "IHDR", header);
  if (!strangeHeader) AppendChunk(png, strangeType, "xx");
  AppendChunk(png, "IDAT", StoredZlib(std::string(2 * (1 + 2 * 3), '\0')));  // two black rows
  AppendChunk(png, "IEND", "");
  return png;
}

TEST(PrintableErrorsTest, TheErrorLineIsOnePrintableLine) {
  ScratchDir dir;
  const std::string hostile = "bad\nname\x1b[31m\x07";  // a newline, an escape sequence, a bell
  std::ofstream(dir / "chunk.png", std::ios::binary) << PngWithChunkType("\x1b[2J", false);
  std::ofstream(dir / "header.png", std::ios::binary) << PngWithChunkType("\x01\x07\n\x7f", true);
  std::ofstream(dir / (hostile + ".png"), std::ios::binary) << PngWithChunkType("\x1b[2J", false);
  // The fixture is a sound picture but for the strange chunk: with an
  // ancillary chunk type in its place, which decoders skip, it reads.
  std::ofstream(dir / "sound.png", std::ios::binary) << PngWithChunkType("zzZz", false);
  const RunResult sound = RunBrivane({"render", "--input", dir / "sound.png", "--checksum", "--quiet"});
  ASSERT_EQ(sound.exitCode, 0) << sound.err;

  struct Case {
    std::vector<std::string> args;
    std::string printed;  // what the line must hold, as printed
  };
  const std::vector<Case> cases = {
      {{"--input", dir / "chunk.png"}, "cannot read image '" + dir / "chunk.png'"},
      {{"--input", dir / "header.png"}, "cannot read image '" + dir / "header.png'"},
      {{"--input", dir / (hostile + ".png")}, "cannot read image '" + dir / "bad\\nname\\x1B[31m\\x07.png'"},
      {{"--input", dir / (hostile + "-missing.png")},
       "input file '" + dir / "bad\\nname\\x1B[31m\\x07-missing.png' does not exist"},
      {{"--size", "8x8", "--out", dir / (hostile + "/o.png")},
       "output folder '" + dir / "bad\\nname\\x1B[31m\\x07' does not exist"},
      {{"--size", "8x8", "--out", dir / "o.\x1b]0;title\x07"}, "unsupported output format '.\\x1B]0;title\\x07'"},
      {{"--amount", "1\r2"}, "--amount: '1\\r2' is not a number"},
      {{"--bo\x1b[1mgus"}, "--bo\\x1B[1mgus"},
      // Readable names read as they are; bytes that are not UTF-8 are shown.
      {{"--input", dir / "\xe2\x9d\x84-missing.png"}, "input file '" + dir / "\xe2\x9d\x84-missing.png' does not exist"},
      {{"--input", dir / "\xf4n-missing.png"}, "input file '" + dir / "\\xF4n-missing.png' does not exist"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunBrivane(args);
    SCOPED_TRACE(c.printed);
    EXPECT_NE(run.exitCode, 0);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    const std::string line = run.err.substr(0, run.err.size() - 1);
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << static_cast<int>(byte) << " in " << line;
    }
    EXPECT_EQ(line.rfind("brivane: error: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.printed), std::string::npos) << line;
  }
}

}  // namespace

// `brivane info` shows what a plug-in says of itself; a plug-in may say anything.
TEST(PrintableErrorsTest, InfoShowsThePluginsTextsPrintably) {
  const RunResult info = RunBrivane({"info", "--plugin", CLI_HOSTILE_TEXT_PLUGIN_PATH});
  for (const char c : info.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\n') << "byte " << static_cast<int>(byte);
  }
  for (const char* shown : {"About\\x1B]0;title\\x07\n  second\\n\\x1B[31mline\n", "\\x1B[2J\\x07caf\\xE9\\x7F",
                            "Match\\x1B[0m", "Cat\\negory", "http://\\x1B[5m"})
    EXPECT_NE(info.out.find(shown), std::string::npos) << shown << " in\n" << info.out;
}
