// Build tool, compiled for the build machine: writes the effect's property
// list to a file, so that the resource compiler embeds in the Windows DLL
// exactly the bytes that the Linux library carries in its ".pipl" section.
//
//   write_property_list OUTPUT.bin
#include <cstdio>

#include "entry/property_list.h"

int main(int argc, char** argv) {
  using brivane::kPropertyListBytes;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_property_list OUTPUT.bin\n");
    return 2;
  }
  const char* path = argv[1];
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "write_property_list: cannot create %s\n", path);
    return 1;
  }
  const size_t written = std::fwrite(kPropertyListBytes.data(), 1, kPropertyListBytes.size(), file);
  const bool closed = std::fclose(file) == 0;
  if (written != kPropertyListBytes.size() || !closed) {
    std::fprintf(stderr, "write_property_list: cannot write %s\n", path);
    std::remove(path);
    return 1;
  }
  return 0;
}
