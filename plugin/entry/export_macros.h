// Marks the library's two exports. Everything else in the plug-in is hidden:
// on ELF platforms by the hidden visibility preset and the linker version
// script, on Windows because only dllexport'ed names enter the export table.
#pragma once

#if defined(_WIN32)
#define BRIVANE_EXPORT __declspec(dllexport)
#else
#define BRIVANE_EXPORT __attribute__((visibility("default")))
#endif
