/*
 * Tries the console's UTF-16 call first and falls back to bytes when that cannot be used or fails.
 */
#include <cstdio>

#include "platform/error_line.h"
#include "brivane_platform/win32_text.h"

namespace brivane_cli {

void WriteErrorLine(const std::string& line) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  bool ok = false;
  const std::wstring wide = brivane_platform::Widen(line + "\n", &ok);
  // GetConsoleMode fails for a file or a pipe, which is how redirected output is recognised.
  if (ok && console != INVALID_HANDLE_VALUE && console != nullptr && GetConsoleMode(console, &mode) != 0) {
    // WriteConsoleW bypasses stdio, so text still buffered there must go out first to keep the
    // order.
    std::fflush(stderr);
    DWORD written = 0;
    if (WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0) return;
  }
  // A file or a pipe gets the UTF-8 bytes.
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace brivane_cli
