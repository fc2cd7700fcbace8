// Outputs on Windows: a failure reads as it does on Linux (the system's
// error codes, not the C runtime's guesses), an output that would replace an
// input is caught on a file system that ignores case and through a hard
// link, and the temporary name of a name as long as the file system takes
// stays within its limit. Runs under Wine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/cli_error.h"
#include "files/file_calls.h"
#include "non_ascii_folder.h"
#include "frames/output_over_input.h"
#include "files/pending_file.h"
#include "platform/utf8_path.h"
#include "platform/windows_errors.h"

namespace {

using brivane_cli::Utf8Name;
using brivane_cli::Utf8Path;
using windows_test::NonAsciiFolder;

TEST(WindowsOutputTest, SystemErrorsReadAsOnLinux) {
  struct Case {
    DWORD code;
    int error;
  };
  const Case cases[] = {
      {ERROR_DISK_FULL, ENOSPC},         {ERROR_HANDLE_DISK_FULL, ENOSPC},      {1295, ENOSPC},  // disk quota
      {ERROR_ACCESS_DENIED, EACCES},     {ERROR_SHARING_VIOLATION, EACCES},     {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_FILE_NOT_FOUND, ENOENT},    {ERROR_PATH_NOT_FOUND, ENOENT},        {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, {ERROR_CRC, EIO},
      {ERROR_NOT_SAME_DEVICE, EXDEV},    {ERROR_INVALID_PARAMETER, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(brivane_cli::ErrnoOfWindowsError(c.code), c.error);
  }
  EXPECT_EQ(brivane_cli::ErrorText(brivane_cli::ErrnoOfWindowsError(ERROR_DISK_FULL)), "No space left on device");
}

// Names that differ in case name one file here; so do two names of a hard link.
TEST(WindowsOutputTest, AnOutputOverItsInputIsCaughtWhateverTheCaseOrLink) {
  NonAsciiFolder folder;
  const auto in = [&folder](const std::string& name) { return folder.Utf8() + name; };
  for (const wchar_t* name : {L"plate.0000.png", L"plate.0001.png", L"still.png"}) folder.Touch(name);
  ASSERT_NE(CreateHardLinkW(Utf8Path(in("linked.png")).c_str(), Utf8Path(in("still.png")).c_str(), nullptr), 0);
  struct Case {
    std::string input;
    std::string out;
    bool refused;
  };
  const Case cases[] = {
      {in("plate.%04d.png"), in("PLATE.%04d.PNG"), true},
      {in("plate.%04d.png"), in("Plate.####.png"), true},
      {in("still.png"), in("STILL.png"), true},
      {in("still.png"), in("linked.png"), true},
      {in("plate.%04d.png"), in("plates.%04d.png"), false},
      {in("still.png"), in("other.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    try {
      brivane_cli::RefuseOutputOverInput(c.input, c.out, std::nullopt);
      EXPECT_FALSE(c.refused) << "not refused";
    } catch (const brivane_cli::CliError& error) {
      EXPECT_TRUE(c.refused) << error.what();
      EXPECT_EQ(error.exitCode(), brivane_cli::kExitUsage);
      EXPECT_NE(std::string(error.what()).find("would replace the input"), std::string::npos) << error.what();
    }
  }
}

// 125 characters of two UTF-8 bytes each and ".png": 129 UTF-16 units, 254
// bytes, as much as the host's file system under Wine takes; the temporary
// name keeps within both counts.
TEST(WindowsOutputTest, TheLongestLegalNameIsWrittenThroughItsTemporaryName) {
  NonAsciiFolder folder;
  std::string stem;
  for (int i = 0; i < 125; ++i) stem += "\xC3\xA9";
  const std::string name = folder.Utf8() + stem + ".png";
  brivane_cli::PendingFile file(name);
  const std::string temporary = Utf8Name(Utf8Path(file.temporaryPath()).filename());
  EXPECT_LE(temporary.size(), 255u);
  EXPECT_EQ(temporary.front(), '.');
  EXPECT_EQ(temporary.substr(temporary.size() - 4), ".png");
  const char bytes[] = "whole";
  file.WriteAndCommit(reinterpret_cast<const uint8_t*>(bytes), sizeof bytes);
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(name)));
  EXPECT_EQ(folder.Files().size(), 1u);
}

}  // namespace
