// Writes a file so that it appears complete or not at all.
#pragma once

#include <string>

namespace brivane_adapters {

// The whole text to PATH.tmp, then renamed to PATH. False (errno set, no
// file left behind) when either step fails.
bool WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace brivane_adapters
