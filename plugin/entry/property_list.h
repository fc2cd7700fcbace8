// The effect's property list: the registration facts, version word and
// capability flags as the host reads them from the library file. The bytes
// are built at compile time from the one table below.
#pragma once

#include <array>
#include <cstdint>

#include "abi/plugin_facts.h"
#include "abi/property_list_format.h"

namespace brivane {

// The key of the reserved word that the host expects to find as 0.
inline constexpr char kReservedWordKey[] = "eRSV";

inline constexpr PropertyEntry kPropertyTable[] = {
    Number32("kind", kEffectKind),
    LengthPrefixedText("name", kDisplayName),
    LengthPrefixedText("catg", kCategoryKey),
    TerminatedText("8664", kEntryPointName),
    Number32("ePVR", 2),
    NumberPair16("eSVR", kRegistrationVersionMajor, kRegistrationVersionMinor),
    Number32("eVER", kVersionWord),
    Number16("eINF", 0),
    Number32("eGLO", kCapabilityFlags),
    Number32("eGL2", 0),
    LengthPrefixedText("eMNA", kMatchName),
    Number32(kReservedWordKey, 0),
    LengthPrefixedText("eURL", kSupportUrl),
};
static_assert(TextsFitTheirLengthByte(kPropertyTable));

inline constexpr auto kPropertyListBytes =
    BuildPropertyList<PropertyListSize(kPropertyTable)>(kPropertyTable);

}  // namespace brivane
