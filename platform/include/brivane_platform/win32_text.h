// Text conversions shared by the Windows platform files of the host and the
// command: UTF-8 paths to the system's UTF-16 and back, and a system error
// code to one line of text.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the system's macros
#endif
#include <windows.h>

#include <string>

namespace brivane_platform {

// The UTF-16 form of a UTF-8 text; false in *ok when it is not valid UTF-8.
inline std::wstring Widen(const std::string& text, bool* ok) {
  *ok = true;
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    *ok = false;
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

// The UTF-8 form of a UTF-16 text. A lone surrogate, which a Windows file
// name may hold but no UTF-8 text can, becomes U+FFFD.
inline std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// The system's text for an error code, on one line, with the code itself.
// Asked for in UTF-16, so that a text in the user's language comes as UTF-8
// and not in the ANSI code page.
inline std::string DescribeError(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "Windows error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    std::string reason = Narrow(std::wstring(text, length));
    // The system's text ends in a line break; the host's errors are one line.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
      reason.pop_back();
    }
    if (!reason.empty()) message = reason + " (" + message + ")";
  }
  if (text != nullptr) LocalFree(text);
  return message;
}

// The path made absolute: the loader would otherwise resolve a relative name
// against its search path, while the host means the file at this path.
inline std::wstring AbsolutePath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring absolute(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, absolute.data(), nullptr);
  if (written == 0 || written >= length) return path;
  absolute.resize(written);
  return absolute;
}

}  // namespace brivane_platform
