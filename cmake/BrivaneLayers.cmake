# brivane_check_layers(TARGET ROOT DIR LAYERS floor... [OUTSIDE name...] [WHAT text]):
# a target that checks, before anything of ROOT compiles and again whenever
# one of its files changes, that ROOT's folders include downwards only
# (cmake/check_layers.cmake). Make each floor's target depend on TARGET.
function(brivane_check_layers target)
  cmake_parse_arguments(ARG "" "ROOT;WHAT" "LAYERS;OUTSIDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARG_ROOT}/*.h ${ARG_ROOT}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.checked)
  set(what "")
  if(ARG_WHAT)
    set(what "-DWHAT=${ARG_WHAT}")
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} "-DLAYERS=${ARG_LAYERS}" "-DOUTSIDE=${ARG_OUTSIDE}" ${what}
            -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that the includes of ${ARG_ROOT} run downwards only"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
