// Asks the plug-in's registration export for its registration facts.
#pragma once

#include <cstdint>
#include <string>

#include "brivane_host/plugin_library.h"

namespace brivane_host {

// The ten arguments of one RegistrationCallback call, texts copied (a null
// text arrives as an empty string and sets `nullText`).
struct Registration {
  void* hostRef = nullptr;
  std::string displayName;
  std::string matchName;
  std::string categoryKey;
  std::string entryPointName;
  int32_t kind = 0;
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t reserved = 0;
  std::string supportUrl;
  bool nullText = false;
};

// What one call of PluginDataEntryFunction2 did.
struct RegistrationResult {
  int32_t code = 0;          // the export's result
  int callbackCalls = 0;     // how often it called the callback
  Registration last;         // the arguments of the last callback call
};

// Calls the registration export once with `hostRef` and a recording callback
// that answers `callbackCode`.
RegistrationResult QueryRegistration(const PluginLibrary& library, void* hostRef = nullptr,
                                     int32_t callbackCode = 0);

}  // namespace brivane_host
