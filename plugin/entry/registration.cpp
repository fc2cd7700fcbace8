// PluginDataEntryFunction2: hands the registration facts to the host.
#include "entry/command_guard.h"
#include "entry/exports.h"
#include "abi/plugin_facts.h"

extern "C" int32_t PluginDataEntryFunction2(void* hostRef, RegistrationCallback callback,
                                            const void* /*hostExtra*/) {
  // With no callback there is no one to tell: report it rather than jump to null.
  if (callback == nullptr) return kHostCodeInternal;
  return RunGuarded([&] {
    return callback(hostRef, kDisplayName, kMatchName, kCategoryKey, kEntryPointName,
                    static_cast<int32_t>(kEffectKind), kRegistrationVersionMajor,
                    kRegistrationVersionMinor, kRegistrationReserved, kSupportUrl);
  });
}
