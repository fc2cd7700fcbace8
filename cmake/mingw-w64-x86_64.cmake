# Cross-compiles for 64-bit Windows on x86-64 with Debian's MinGW-w64 packages
# (g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64).
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model is used: its libstdc++ has std::thread and std::mutex,
# and with -static its winpthread is linked in, so every program and the DLL
# depend only on DLLs that Windows itself ships (KERNEL32, msvcrt, ...).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIVANE_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${BRIVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRIVANE_MINGW_TRIPLE})
# Programs run at build time are the build machine's; libraries, headers and
# CMake packages come from the MinGW sysroot only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLL (libgcc_s, libstdc++, libwinpthread) beside any artefact.
set(BRIVANE_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${BRIVANE_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${BRIVANE_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${BRIVANE_MINGW_STATIC_RUNTIME}")
