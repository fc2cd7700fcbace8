#include "effect/effect_setup.h"

#include "effect/plugin_failure.h"
#include "platform/cli_error.h"

namespace brivane_cli {

GlobalSetupAnswer SetUpEffect(brivane_host::Host& host) {
  GlobalSetupAnswer setup;
  if (const int32_t code = host.GlobalSetup(); code != 0)
    throw CliError(PluginFailure("global setup", code, host.output()));
  setup.version = host.output().version;
  setup.outFlags = host.output().outFlags;
  if (const int32_t code = host.ParamSetup(); code != 0)
    throw CliError(PluginFailure("parameter setup", code, host.output()));
  return setup;
}

}  // namespace brivane_cli
