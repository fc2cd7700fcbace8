# Optional parts of the build and the test rooms.

# brivane_part_wanted(RESULT VAR FOUND WHAT HINT): whether to build a part
# that needs WHAT. VAR holds ON, OFF or AUTO; AUTO builds the part when FOUND
# is true and says so when not, so that a machine with only the packages for
# building and running (scripts/setup.sh) configures. ON makes a missing WHAT
# an error: the test scripts ask for ON, so a missing test package never
# passes as a suite without its tests.
function(brivane_part_wanted result var found what hint)
  set(wanted OFF)
  if("${${var}}" STREQUAL "AUTO")
    if(${found})
      set(wanted ON)
    else()
      message(STATUS "${what} not found: ${var}=AUTO leaves it out (${hint})")
    endif()
  elseif(${${var}})
    if(NOT ${found})
      message(FATAL_ERROR "${var} is ${${var}}, but ${what} is missing (${hint})")
    endif()
    set(wanted ON)
  endif()
  set(${result} ${wanted} PARENT_SCOPE)
endfunction()

# brivane_add_room(DIR): a folder of tests, every test in it labelled with the
# folder's name, so that `ctest -L raster` runs that room alone.
function(brivane_add_room dir)
  add_subdirectory(${dir})
  get_filename_component(room ${dir} NAME)
  set_property(DIRECTORY ${dir} PROPERTY LABELS ${room})
endfunction()
