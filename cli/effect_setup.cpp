#include "effect_setup.h"

#include "cli_error.h"
#include "render_command.h"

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
