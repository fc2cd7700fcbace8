// Where the adapter's own shared library was loaded from: each adapter finds
// the plug-in library in a folder beside itself.
#pragma once

#include <optional>
#include <string>

namespace brivane_adapters {

// The folder of the file the calling code was linked into (the host's
// module, or a test's program), links resolved, without a trailing '/';
// "." for a file named without a folder; nothing when the loader cannot
// tell.
std::optional<std::string> LoadedModuleFolder();

}  // namespace brivane_adapters
