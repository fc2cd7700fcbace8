// The library's two entry points, with exactly the signatures the host's
// MainEntryFn and PluginDataEntryFn give.
#pragma once

#include <type_traits>

#include "abi/host_abi.h"
#include "entry/export_macros.h"

extern "C" {

// Runs one host command; returns a host code (0 for success). Never throws.
BRIVANE_EXPORT int32_t MainEntry(HostCommand command, HostInput* input, HostOutput* output,
                                 ParamRecord** params, PixelWorld* outputWorld, void* extra);

// Hands the registration facts to the host's callback; returns its result.
BRIVANE_EXPORT int32_t PluginDataEntryFunction2(void* hostRef, RegistrationCallback callback,
                                                const void* hostExtra);

}  // extern "C"

static_assert(std::is_same_v<decltype(&MainEntry), MainEntryFn>);
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction2), PluginDataEntryFn>);
