// PluginDataEntryFunction2: hands the registration facts to the host.
#include "abi/plugin_facts.h"
#include "entry/command_guard.h"
#include "entry/exports.h"

namespace brivane {
namespace {

int32_t TellRegistration(void* hostRef, RegistrationCallback callback) {
  return callback(hostRef, kDisplayName, kMatchName, kCategoryKey, kEntryPointName,
                  static_cast<int32_t>(kEffectKind), kRegistrationVersionMajor, kRegistrationVersionMinor,
                  kRegistrationReserved, kSupportUrl);
}

}  // namespace
}  // namespace brivane

extern "C" int32_t PluginDataEntryFunction2(void* hostRef, RegistrationCallback callback,
                                            const void* /*hostExtra*/) {
  // With no callback there is no one to tell: report it rather than jump to null.
  if (callback == nullptr) return kHostCodeInternal;
  return brivane::RunGuarded([&] { return brivane::TellRegistration(hostRef, callback); });
}
