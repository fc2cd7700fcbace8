# Two builds that exist only to check the code: the libFuzzer build
# (BRIVANE_FUZZ, clang) and the thread-sanitizer build (BRIVANE_TSAN).
# Both instrument every target, the plug-in library included: it is loaded
# with dlopen, and coverage, address and thread checks must reach inside it.

if(BRIVANE_FUZZ AND BRIVANE_TSAN)
  message(FATAL_ERROR "BRIVANE_FUZZ and BRIVANE_TSAN are separate builds; turn on one of them")
endif()

if(BRIVANE_FUZZ OR BRIVANE_TSAN)
  if(BRIVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "BRIVANE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # Every object gets the coverage hooks; only the fuzz programs link the
    # libFuzzer driver (tests/fuzz).
    set(BRIVANE_CHECK_COMPILE_FLAGS
      -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
    set(BRIVANE_CHECK_LINK_FLAGS
      -fsanitize=address,undefined,float-cast-overflow)
  else()
    set(BRIVANE_CHECK_COMPILE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    set(BRIVANE_CHECK_LINK_FLAGS -fsanitize=thread)
  endif()
  target_compile_options(brivane_flags INTERFACE ${BRIVANE_CHECK_COMPILE_FLAGS})
  target_link_options(brivane_flags INTERFACE ${BRIVANE_CHECK_LINK_FLAGS})
  if(NOT WIN32)
    # clang puts the sanitizer runtime into the program, not into shared
    # libraries: the plug-in's sanitizer calls are resolved by the program
    # that loads it, so they may stay undefined in the library itself.
    target_link_options(brivane PRIVATE -Wl,-z,undefs)
  endif()
endif()

if(BRIVANE_FUZZ AND BRIVANE_BUILD_TOOLS AND NOT WIN32)
  brivane_add_room(tests/fuzz)
endif()
