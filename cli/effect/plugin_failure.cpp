#include "effect/plugin_failure.h"

#include "brivane_host/plugin_refusal.h"

namespace brivane_cli {

std::string PluginFailure(const std::string& what, int32_t code, const HostOutput& output) {
  return brivane_host::PluginRefusal("the plug-in", what, code, output);
}

}  // namespace brivane_cli
