// Which plug-in library the command loads: --plugin LIB, else the library
// built beside the executable; and whether it loads one at all.
#pragma once

#include <optional>
#include <string>

namespace brivane_cli {

// The value of --plugin in argv (as "--plugin LIB" or "--plugin=LIB"), read
// before the command line is parsed, since the slider flags come from the
// plug-in itself.
std::optional<std::string> PrescanPluginPath(int argc, const char* const* argv);

// Whether the command line's command needs the plug-in: every one but
// `assemble`, which only joins image files into a video. Read before the
// command line is parsed, as the parser reads it: the command is the first
// word that is neither an option nor --plugin's value.
bool CommandLoadsPlugin(int argc, const char* const* argv);

// The plug-in library beside the running executable.
std::string DefaultPluginPath();

// `path` as the loader must be given it to open that very file: a bare name
// would send the system loader searching its library folders instead of
// the current folder.
std::string PluginPathToLoad(const std::string& path);

}  // namespace brivane_cli
