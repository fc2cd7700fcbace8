# Writes OUTPUT, a C++ file that defines brivane_cli::PreviewPageHtml() as the
# page: PAGE (HTML) with its empty <style data-from="preview.css"> and
# <script data-from="preview.js"> elements filled from STYLE and SCRIPT, so
# the page is one answer and needs nothing more from the server.
#   cmake -DPAGE=... -DSTYLE=... -DSCRIPT=... -DOUTPUT=... -P embed_page.cmake
file(READ "${PAGE}" page)
file(READ "${STYLE}" style)
file(READ "${SCRIPT}" script)
foreach(part style script)
  string(FIND "${page}" "<${part} data-from=" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PAGE} has no <${part} data-from=...> element to fill")
  endif()
endforeach()
string(REPLACE "<style data-from=\"preview.css\"></style>" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<script data-from=\"preview.js\"></script>" "<script>\n${script}</script>" page "${page}")
string(HEX "${page}" bytes)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made by embed_page.cmake from page/: do not edit.\n"
  "#include \"preview/preview_page.h\"\n\n"
  "namespace brivane_cli {\n"
  "namespace {\n"
  "constexpr char kPage[] = {\n    ${bytes}};\n"
  "}  // namespace\n\n"
  "std::string_view PreviewPageHtml() { return {kPage, sizeof kPage}; }\n\n"
  "}  // namespace brivane_cli\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
