// PLACEHOLDER until the entry point lands.
#include "host/host_abi.h"

extern "C" __attribute__((visibility("default"))) int32_t MainEntry(HostCommand, HostInput*, HostOutput*, ParamRecord**, PixelWorld*, void*) { return 0; }
extern "C" __attribute__((visibility("default"))) int32_t PluginDataEntryFunction2(void*, RegistrationCallback, const void*) { return 0; }
