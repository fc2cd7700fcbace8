// The preview's one page (page/preview.html), built into the program: the
// server reads no file to serve it.
#pragma once

#include <string_view>

namespace brivane_cli {

std::string_view PreviewPageHtml();

}  // namespace brivane_cli
