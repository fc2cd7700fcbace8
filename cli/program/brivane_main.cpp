#include "program/brivane_main.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "commands/assemble_command.h"
#include "platform/cli_error.h"
#include "platform/error_line.h"
#include "effect/effect_setup.h"
#include "brivane_host/host.h"
#include "brivane_host/plugin_library.h"
#include "commands/info_command.h"
#include "platform/interrupt.h"
#include "program/plugin_location.h"
#include "platform/printable_text.h"
#include "preview/preview_command.h"
#include "preview/preview_request.h"
#include "commands/render_command.h"
#include "plan/render_request.h"
#include "platform/resource_limits.h"

namespace brivane_cli {
namespace {

// Messages quote file names, the command line and what decoders made of a
// file's bytes: the line is kept to one printable line whatever they hold.
void PrintError(const std::string& message) {
  WriteErrorLine("brivane: error: " + PrintableText(message));
}

int Run(int argc, const char* const* argv) {
  const std::atomic<bool>& cancelled = InstallInterruptHandler();
  const std::string pluginPath = PluginPathToLoad(PrescanPluginPath(argc, argv).value_or(DefaultPluginPath()));

  // The slider flags are named by the plug-in, so it is loaded and set up
  // before the command line is parsed: one instance, as a host makes it.
  // A command that needs no plug-in starts without one.
  std::optional<brivane_host::PluginLibrary> library;
  std::optional<brivane_host::Host> host;
  GlobalSetupAnswer setup;
  if (CommandLoadsPlugin(argc, argv)) {
    library.emplace(pluginPath);
    host.emplace(*library);
    setup = SetUpEffect(*host);
  }

  CLI::App app{"brivane: falling snow over stills, image sequences and videos, rendered by the Brivane plug-in.\n"
               "`render` writes only its checksum lines to stdout, everything else to stderr.\n"
               "Exit codes: 0 done, 1 failed, "
               "2 bad command line, 130 interrupted (143 on SIGTERM).",
               "brivane"};
  std::string pluginFlag = pluginPath;
  app.add_option("--plugin", pluginFlag, "Plug-in library to load (default: the library beside this program)")
      ->type_name("LIB")
      ->default_str(DefaultPluginPath());
  CLI::App* render = app.add_subcommand("render", "Render snow over an input (or the built-in backdrop)");
  RenderRequest request;
  AddRenderOptions(*render, request, host ? SliderFlags(host->declaredParams()) : std::vector<SliderFlag>{});
  CLI::App* info = app.add_subcommand("info", "Show what the plug-in tells a host about itself");
  CLI::App* assemble = app.add_subcommand("assemble", "Join a rendered image sequence into one video, encoded as render encodes it");
  AssembleRequest assembleRequest;
  AddAssembleOptions(*assemble, assembleRequest);
  assemble->fallthrough();
  CLI::App* preview = app.add_subcommand(
      "preview", "Tune the snow in a browser: a page on 127.0.0.1 shows the frames and the command that renders them");
  PreviewRequest previewRequest;
  AddPreviewOptions(*preview, previewRequest);
  preview->fallthrough();
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");
  app.footer("Every render flag and its default: brivane render --help");
  render->fallthrough();
  info->fallthrough();

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    return app.exit(success);  // --help
  } catch (const CLI::ParseError& error) {
    const char* command = render->parsed() ? "render " : preview->parsed() ? "preview " : "";
    PrintError(std::string(error.what()) + " (see brivane " + command + "--help)");
    return kExitUsage;
  }

  if (assemble->parsed()) return RunAssembleCommand(assembleRequest, cancelled);
  if (!host) throw CliError("internal error: the plug-in was not loaded for this command");
  if (info->parsed()) return RunInfoCommand(*host, setup, std::cout);
  if (preview->parsed()) return RunPreviewCommand(*host, previewRequest, cancelled, std::cout);
  return RunRenderCommand(*host, request, cancelled, std::cout);
}

}  // namespace

int RunBrivane(int argc, const char* const* argv) {
  try {
    return Run(argc, argv);
  } catch (const CliError& error) {
    PrintError(error.what());
    return error.exitCode();
  } catch (const brivane_host::HostError& error) {
    PrintError(error.what());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    const std::string limit = MemoryLimitNote();
    PrintError(limit.empty() ? "out of memory" : "out of memory: " + limit + " is reached (lower --jobs or raise it)");
    return kExitFailure;
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitFailure;
  }
}

}  // namespace brivane_cli
