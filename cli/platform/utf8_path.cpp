#include "platform/utf8_path.h"

#ifdef _WIN32
#include "platform/cli_error.h"
#include "platform/printable_text.h"
#include "brivane_platform/win32_text.h"
#endif

namespace brivane_cli {

#ifdef _WIN32
// The system's own conversions: a name that is not UTF-8 is refused by name,
// and a listed file's UTF-16 name, which may hold a lone surrogate, always
// has a UTF-8 form (std::filesystem would throw on either).
std::filesystem::path Utf8Path(std::string_view utf8) {
  bool ok = false;
  std::wstring wide = brivane_platform::Widen(std::string(utf8), &ok);
  if (!ok) throw CliError("the file name '" + PrintableText(utf8) + "' is not UTF-8 text");
  return std::filesystem::path(std::move(wide));
}

std::string Utf8Name(const std::filesystem::path& path) { return brivane_platform::Narrow(path.native()); }
#else
std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}
#endif

}  // namespace brivane_cli
