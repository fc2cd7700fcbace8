// Outputs on Windows: a failure reads as it does on Linux (the system's
// error codes, not the C runtime's guesses), an output that would replace an
// input is caught on a file system that ignores case and through a hard
// link, and the temporary name of a name as long as the file system takes
// stays within its limit. Runs under Wine.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli_error.h"
#include "file_calls.h"
#include "output_over_input.h"
#include "pending_file.h"
#include "utf8_path.h"
#include "windows_errors.h"

namespace {

using brivane_cli::Utf8Name;
using brivane_cli::Utf8Path;

// A fresh folder, removed after; its name in UTF-8 ends with '/'.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::filesystem::path(temp) / (L"brivane-out-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  std::string operator/(const std::string& name) const { return Utf8Name(path_) + "/" + name; }
  void Touch(const std::string& name) const {
    FILE* file = _wfopen(Utf8Path(*this / name).c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fputs("x", file);
    std::fclose(file);
  }
  size_t Count() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::filesystem::path path_;
};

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
  Folder folder;
  for (const char* name : {"plate.0000.png", "plate.0001.png", "still.png"}) folder.Touch(name);
  ASSERT_NE(CreateHardLinkW(Utf8Path(folder / "linked.png").c_str(), Utf8Path(folder / "still.png").c_str(), nullptr), 0);
  struct Case {
    std::string input;
    std::string out;
    bool refused;
  };
  const Case cases[] = {
      {folder / "plate.%04d.png", folder / "PLATE.%04d.PNG", true},
      {folder / "plate.%04d.png", folder / "Plate.####.png", true},
      {folder / "still.png", folder / "STILL.png", true},
      {folder / "still.png", folder / "linked.png", true},
      {folder / "plate.%04d.png", folder / "plates.%04d.png", false},
      {folder / "still.png", folder / "other.png", false},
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
  Folder folder;
  std::string stem;
  for (int i = 0; i < 125; ++i) stem += "\xC3\xA9";
  const std::string name = folder / (stem + ".png");
  brivane_cli::PendingFile file(name);
  const std::string temporary = Utf8Name(Utf8Path(file.temporaryPath()).filename());
  EXPECT_LE(temporary.size(), 255u);
  EXPECT_EQ(temporary.front(), '.');
  EXPECT_EQ(temporary.substr(temporary.size() - 4), ".png");
  const char bytes[] = "whole";
  file.WriteAndCommit(reinterpret_cast<const uint8_t*>(bytes), sizeof bytes);
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(name)));
  EXPECT_EQ(folder.Count(), 1u);
}

}  // namespace
