# cmake -DROOT=DIR -DLAYERS="abi;raster;..." [-DOUTSIDE="hostsim;..."] [-DWHAT="the plug-in"]
#       [-DSTAMP=FILE] -P check_layers.cmake
#
# The folders of ROOT are floors, lowest first: a file may include its own
# folder's headers and those of the floors below it, never one above, each
# named from ROOT ("abi/host_abi.h", not "host_abi.h"). Of what lies outside
# ROOT it may include only what OUTSIDE names (a first folder, or a whole
# name); by default nothing. A folder of ROOT that is not a floor is an error
# too, so that a new folder is given its place. Files at ROOT's top (an
# entry point) stand above every floor and are not read. Fails with one line
# per break of the rule; writes STAMP when there is none.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "check_layers: give -DROOT and -DLAYERS")
endif()
if(NOT WHAT)
  get_filename_component(WHAT "${ROOT}" NAME)
endif()

set(problems 0)
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
string(JOIN ", " floors ${LAYERS})
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${ROOT}/${folder}" AND NOT folder IN_LIST LAYERS)
    message(NOTICE "${folder}/ is not one of the floors of ${WHAT} (${floors}): give it its place in the list")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

get_filename_component(root_name "${ROOT}" NAME)
list(LENGTH LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(level RANGE ${last})
  list(GET LAYERS ${level} layer)
  list(SUBLIST LAYERS 0 ${level} below)
  list(APPEND below ${layer})
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH shown "${ROOT}/.." "${file}")
    get_filename_component(file_dir "${file}" DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
      string(REGEX MATCH "^[^/]*" folder "${target}")
      list(FIND LAYERS "${folder}" target_level)
      if(target STREQUAL folder AND EXISTS "${file_dir}/${target}")
        file(RELATIVE_PATH named "${ROOT}" "${file_dir}/${target}")
        message(NOTICE "${shown} includes \"${target}\": name it from ${root_name}/, as \"${named}\"")
        math(EXPR problems "${problems} + 1")
      elseif(target_level EQUAL -1 OR target STREQUAL folder)
        if(NOT folder IN_LIST OUTSIDE)
          set(besides "")
          if(OUTSIDE)
            string(JOIN ", " outside ${OUTSIDE})
            set(besides " nor of what it may include from outside (${outside})")
          endif()
          message(NOTICE "${shown} includes \"${target}\", which is not part of ${WHAT}${besides}")
          math(EXPR problems "${problems} + 1")
        endif()
      elseif(target_level GREATER level)
        string(JOIN ", " allowed ${below})
        message(NOTICE "${shown} includes \"${target}\", a floor above it: ${layer} may include only ${allowed}")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} break(s) of the floors of ${WHAT} (above)")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
