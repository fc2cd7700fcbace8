// MainEntry: routes each host command to the part of the effect that answers
// it, inside the guard that keeps every exception from the host.
#include "entry/about_text.h"
#include "entry/command_guard.h"
#include "entry/exports.h"
#include "entry/global_setup.h"
#include "entry/render_command.h"
#include "params/declare_params.h"
#include "params/motion_cache.h"

namespace brivane {
namespace {

int32_t Dispatch(HostCommand command, HostInput* input, HostOutput* output, ParamRecord** params,
                 PixelWorld* outputWorld) {
  // Every command that does work reads or writes the host's two records; a
  // host that leaves one out gets the internal-failure code, not a crash.
  const bool haveRecords = input != nullptr && output != nullptr;
  switch (command) {
    case kCommandAbout:
      return haveRecords ? ComposeAboutText(*input, *output) : kHostCodeInternal;
    case kCommandGlobalSetup:
      return output != nullptr ? AnswerGlobalSetup(*output) : kHostCodeInternal;
    case kCommandParamSetup:
      return haveRecords ? DeclareParams(*input, *output) : kHostCodeInternal;
    case kCommandSequenceSetup:
      return haveRecords ? SequenceSetup(*input, *output) : kHostCodeInternal;
    case kCommandSequenceResetup:
      return haveRecords ? SequenceResetup(*input, *output) : kHostCodeInternal;
    case kCommandSequenceSetdown:
      return haveRecords ? SequenceSetdown(*input, *output) : kHostCodeInternal;
    case kCommandRender:
      return haveRecords ? RunRenderCommand(*input, output, params, outputWorld)
                         : kHostCodeInternal;
    default:
      // Commands 2, 3, 7, 9, 10 and every code above 11 ask nothing of us.
      return kHostCodeOk;
  }
}

}  // namespace
}  // namespace brivane

extern "C" int32_t MainEntry(HostCommand command, HostInput* input, HostOutput* output,
                             ParamRecord** params, PixelWorld* outputWorld, void* /*extra*/) {
  return brivane::RunGuarded([&] { return brivane::Dispatch(command, input, output, params, outputWorld); });
}
