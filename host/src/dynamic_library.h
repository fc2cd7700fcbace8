// The operating system's dynamic-library calls, behind one small interface so
// that each platform has one file (dynamic_library_posix.cpp, ...).
#pragma once

#include <string>

namespace brivane_host::platform {

// Loads the library; on failure returns null and puts the system's reason in
// *error.
void* OpenLibrary(const std::string& path, std::string* error);
// The exported symbol, or null.
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace brivane_host::platform
