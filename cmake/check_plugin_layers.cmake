# cmake -DPLUGIN_DIR=DIR -DLAYERS="abi;raster;..." [-DSTAMP=FILE] -P check_plugin_layers.cmake
#
# The plug-in's folders are floors, lowest first: a file may include its own
# folder's headers and those of the floors below it, never one above, and
# nothing of ours outside the plug-in. Fails with one line per include that
# breaks the rule; writes STAMP when there is none.

if(NOT PLUGIN_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_plugin_layers: give -DPLUGIN_DIR and -DLAYERS")
endif()

set(problems 0)
list(LENGTH LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(level RANGE ${last})
  list(GET LAYERS ${level} layer)
  list(SUBLIST LAYERS 0 ${level} below)
  list(APPEND below ${layer})
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${PLUGIN_DIR}/${layer}/*.h" "${PLUGIN_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH shown "${PLUGIN_DIR}/.." "${file}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
      string(REGEX MATCH "^[^/]*" folder "${target}")
      list(FIND LAYERS "${folder}" target_level)
      if(target_level EQUAL -1 OR target STREQUAL folder)
        message(NOTICE "${shown} includes \"${target}\", which is not part of the plug-in")
        math(EXPR problems "${problems} + 1")
      elseif(target_level GREATER level)
        string(JOIN ", " allowed ${below})
        message(NOTICE "${shown} includes \"${target}\", a floor above it: ${layer} may include only ${allowed}")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) of the plug-in break its floors (above)")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
