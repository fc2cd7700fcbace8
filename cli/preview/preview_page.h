// The preview's one page (page/: its markup, look and behaviour in one
// answer), built into the program: the server reads no file to serve it.
#pragma once

#include <string_view>

namespace brivane_cli {

std::string_view PreviewPageHtml();

}  // namespace brivane_cli
