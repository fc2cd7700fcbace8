#include "program/plugin_location.h"

#include <filesystem>
#include <string_view>

#include "platform/utf8_path.h"

namespace brivane_cli {

#ifdef _WIN32
std::filesystem::path WindowsExecutablePath();  // plugin_location_win32.cpp
#endif

std::optional<std::string> PrescanPluginPath(int argc, const char* const* argv) {
  std::optional<std::string> path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--plugin" && i + 1 < argc) path = argv[++i];
    else if (arg.rfind("--plugin=", 0) == 0) path = std::string(arg.substr(9));
  }
  return path;
}

bool CommandLoadsPlugin(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--plugin") ++i;
    else if (arg.empty() || arg[0] != '-') return arg != "assemble";
  }
  return true;
}

std::string PluginPathToLoad(const std::string& path) {
#ifndef _WIN32
  if (!path.empty() && path.find('/') == std::string::npos) return "./" + path;
#endif
  // Windows: the host loads by absolute path already.
  return path;
}

std::string DefaultPluginPath() {
  namespace fs = std::filesystem;
#ifdef _WIN32
  const char* kLibraryName = "brivane.dll";
  const fs::path executable = WindowsExecutablePath();
#else
  const char* kLibraryName = "libbrivane.so";
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
#endif
  if (executable.empty()) return kLibraryName;
  return Utf8Name(executable.parent_path() / kLibraryName);
}

}  // namespace brivane_cli
