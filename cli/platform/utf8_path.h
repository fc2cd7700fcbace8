// File names are UTF-8 text everywhere in the command. std::filesystem reads
// a plain std::string in the system's narrow encoding, which on Windows is
// the ANSI code page and not UTF-8; so every name handed to or taken from
// std::filesystem goes through these two. On Linux they change nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brivane_cli {

// The path of a UTF-8 file name. Its native() form is what the system's own
// calls take: the UTF-16 name on Windows (for _wfopen, CreateFileW, ...), the
// bytes as given elsewhere.
std::filesystem::path Utf8Path(std::string_view utf8);

// A path's name as UTF-8 text.
std::string Utf8Name(const std::filesystem::path& path);

}  // namespace brivane_cli
