// Places the property list in the library file. On ELF platforms it is an
// allocated section named ".pipl", which the host (and binutils) read out of
// the file; a Windows build writes the same bytes into its resource instead.
#include "entry/property_list.h"

namespace brivane {

#if defined(__ELF__)
namespace {

__attribute__((section(".pipl"), used)) constexpr std::array<uint8_t, kPropertyListBytes.size()>
    kPropertyListSection = kPropertyListBytes;

}  // namespace
#endif

}  // namespace brivane
