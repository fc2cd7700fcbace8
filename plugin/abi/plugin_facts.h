// The effect's constant facts, shared by the registration call, the property
// list, the about text and global setup so that all of them tell the host the
// same thing.
#pragma once

#include <cstdint>

namespace brivane {

// A four-character code: the first character is the most significant byte.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

inline constexpr char kDisplayName[] = "Brivane (obsolete)";
inline constexpr char kMatchName[] = "Brivane";
inline constexpr char kCategoryKey[] =
    "$$$/Palvenoir/FiltersAndEffects/Category/Simulation=Simulation";
inline constexpr char kEntryPointName[] = "MainEntry";
inline constexpr char kSupportUrl[] = "https://brivane.example.org/support";

inline constexpr uint32_t kEffectKind = FourCharCode("eFKT");
static_assert(kEffectKind == 0x65464B54);

// The version pair and the further number of the registration call.
inline constexpr int32_t kRegistrationVersionMajor = 13;
inline constexpr int32_t kRegistrationVersionMinor = 28;
inline constexpr int32_t kRegistrationReserved = 8;

// The effect's own version, shown in the about text and packed into one word.
inline constexpr int32_t kVersionMajor = 2;
inline constexpr int32_t kVersionMinor = 2;
inline constexpr uint32_t kVersionPatch = 0;
inline constexpr uint32_t kVersionStage = 3;
inline constexpr uint32_t kVersionBuild = 0;

inline constexpr uint32_t kVersionWord =
    (static_cast<uint32_t>(kVersionMajor) << 19) | (static_cast<uint32_t>(kVersionMinor) << 15) |
    (kVersionPatch << 11) | (kVersionStage << 9) | kVersionBuild;
static_assert(kVersionWord == 0x110600);

// What global setup tells the host about the effect.
enum : uint32_t {
  kCapabilityReadsOtherTimes = 0x2,          // samples sliders at earlier frames
  kCapabilityChangesOverTime = 0x4,          // the snow moves with no slider changing
  kCapabilityObsolete = 0x200000,            // shown as "(obsolete)"
  kCapabilityDeepColor = 0x2000000,          // renders 16-bit buffers as well as 8-bit
};
inline constexpr uint32_t kCapabilityFlags = kCapabilityReadsOtherTimes |
                                             kCapabilityChangesOverTime | kCapabilityObsolete |
                                             kCapabilityDeepColor;
static_assert(kCapabilityFlags == 0x2200006);

}  // namespace brivane
