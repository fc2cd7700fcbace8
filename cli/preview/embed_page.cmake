# Writes OUTPUT, a C++ file that defines brivane_cli::PreviewPageHtml() as the
# bytes of INPUT: cmake -DINPUT=... -DOUTPUT=... -P embed_page.cmake
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made by embed_page.cmake from page/preview.html: do not edit.\n"
  "#include \"preview_page.h\"\n\n"
  "namespace brivane_cli {\n"
  "namespace {\n"
  "constexpr char kPage[] = {\n    ${bytes}};\n"
  "}  // namespace\n\n"
  "std::string_view PreviewPageHtml() { return {kPage, sizeof kPage}; }\n\n"
  "}  // namespace brivane_cli\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
