/*
 * Passes the line as an argument, so a '%' in it prints literally.
 */
#include <cstdio>

#include "platform/error_line.h"

namespace brivane_cli {

void WriteErrorLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace brivane_cli
