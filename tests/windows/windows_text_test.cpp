// The command's text on Windows: the UTF-16 command line becomes UTF-8, and
// UTF-8 file names reach the system as the same names in UTF-16 (never
// through the ANSI code page), for paths, folder listings and the
// write-then-rename of outputs. Runs under Wine.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cli_error.h"
#include "platform/command_line_win32.h"
#include "frames/frame_pattern.h"
#include "non_ascii_folder.h"
#include "files/pending_file.h"
#include "platform/utf8_path.h"

namespace {

using brivane_cli::Utf8Name;
using brivane_cli::Utf8Path;
using windows_test::NonAsciiFolder;

struct Name {
  const char* utf8;
  const wchar_t* utf16;
};

const Name kNames[] = {
    {"plain.png", L"plain.png"},
    {"s_\xC3\xB4_%04d.png", L"s_\u00F4_%04d.png"},
    {"\xC3\xAFn.png", L"\u00EFn.png"},
    {"\xE2\x9D\x84 snow.png", L"\u2744 snow.png"},
    {"\xF0\x9F\x8C\xA8.png", L"\U0001F328.png"},  // outside the BMP: a surrogate pair
    {"C:\\frames\\\xC3\xA9t\xC3\xA9/x.png", L"C:\\frames\\\u00E9t\u00E9/x.png"},
};

TEST(WindowsTextTest, FileNamesAreTheSameTextInUtf8AndUtf16) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.utf8);
    EXPECT_EQ(Utf8Path(name.utf8).native(), name.utf16);
    EXPECT_EQ(Utf8Name(std::filesystem::path(name.utf16)), name.utf8);
  }
}

TEST(WindowsTextTest, CommandLineArgumentsBecomeUtf8) {
  std::vector<const wchar_t*> wide;
  std::vector<std::string> expected;
  for (const Name& name : kNames) {
    wide.push_back(name.utf16);
    expected.push_back(name.utf8);
  }
  EXPECT_EQ(brivane_cli::Utf8Arguments(static_cast<int>(wide.size()), wide.data()), expected);
}

// What no UTF-8 text can say, and what no UTF-16 name can, gives a clear
// answer instead of std::filesystem's exception.
TEST(WindowsTextTest, NamesWithoutAnEquivalentAreHandled) {
  EXPECT_EQ(Utf8Name(std::filesystem::path(L"a\xD800.png")), "a\xEF\xBF\xBD.png");  // lone surrogate: U+FFFD
  try {
    Utf8Path("\xF4n.png");  // Latin-1, not UTF-8
    FAIL() << "no error";
  } catch (const brivane_cli::CliError& error) {
    EXPECT_NE(std::string(error.what()).find("'\\xF4n.png' is not UTF-8"), std::string::npos) << error.what();
  }
}

TEST(WindowsTextTest, SequenceFramesAreFoundInFoldersBeyondAscii) {
  NonAsciiFolder folder;
  for (const wchar_t* name : {L"s_\u00F4_0000.png", L"s_\u00F4_0002.png", L"s_o_0001.png", L"s_\u00F4_0003.jpg"})
    folder.Touch(name);
  const auto pattern = brivane_cli::FramePattern::Find(folder.Utf8() + "s_\xC3\xB4_%04d.png");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->ExistingFrames(), (std::vector<int32_t>{0, 2}));
}

TEST(WindowsTextTest, PendingOutputIsRenamedToItsName) {
  NonAsciiFolder folder;
  const std::string finalName = folder.Utf8() + "\xE2\x9D\x84_\xC3\xB4.png";
  brivane_cli::RequireOutputFolder(finalName);
  {
    brivane_cli::PendingFile file(finalName);
    FILE* written = _wfopen(Utf8Path(file.temporaryPath()).c_str(), L"wb");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    EXPECT_EQ(folder.Files().size(), 1u);
    file.Commit();
  }
  EXPECT_EQ(folder.Files(), (std::vector<std::wstring>{L"\u2744_\u00F4.png"}));
  {
    brivane_cli::PendingFile abandoned(folder.Utf8() + "\xC3\xAF.png");
    folder.Touch(Utf8Path(abandoned.temporaryPath()).filename());
  }
  EXPECT_EQ(folder.Files(), (std::vector<std::wstring>{L"\u2744_\u00F4.png"}));
}

}  // namespace
