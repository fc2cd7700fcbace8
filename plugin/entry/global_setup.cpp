#include "entry/global_setup.h"

#include "abi/plugin_facts.h"

namespace brivane {

int32_t AnswerGlobalSetup(HostOutput& output) {
  output.version = kVersionWord;
  output.outFlags = static_cast<int32_t>(static_cast<uint32_t>(output.outFlags) | kCapabilityFlags);
  return kHostCodeOk;
}

}  // namespace brivane
