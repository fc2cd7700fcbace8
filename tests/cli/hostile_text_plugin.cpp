// A stand-in effect whose texts are hostile to a terminal: its about text
// and the names it registers hold escape sequences, other control bytes and
// bytes that are not UTF-8. It declares no slider and renders nothing: it is
// for `brivane info`.
#include <cstring>

#include "abi/host_abi.h"

extern "C" __attribute__((visibility("default"))) int32_t MainEntry(HostCommand command, HostInput*,
                                                                    HostOutput* output, ParamRecord**,
                                                                    PixelWorld*, void*) {
  if (command == kCommandAbout) std::strcpy(output->message, "About\x1b]0;title\x07\rsecond\n\x1b[31mline");
  if (command == kCommandParamSetup) output->paramCount = 1;  // the input layer only
  return kHostCodeOk;
}

extern "C" __attribute__((visibility("default"))) int32_t PluginDataEntryFunction2(void* hostRef,
                                                                                   RegistrationCallback callback,
                                                                                   const void*) {
  return callback(hostRef, "\x1b[2J\x07" "caf\xe9\x7f", "Match\x1b[0m", "Cat\negory", "MainEntry", 0x65464B54, 13,
                  28, 8, "http://\x1b[5m");
}
