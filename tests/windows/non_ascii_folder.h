// A fresh folder for a Windows test, whose own name is beyond the ANSI code
// page, removed after.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf8_path.h"

namespace windows_test {

class NonAsciiFolder {
 public:
  NonAsciiFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::filesystem::path(temp) / (L"brivane-\u2744-\u00ef-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~NonAsciiFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  // The folder's name in UTF-8, with a '/' at the end.
  std::string Utf8() const { return brivane_cli::Utf8Name(path_) + "/"; }
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Touch(const std::wstring& name) const {
    FILE* file = _wfopen((path_ / name).c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace windows_test
