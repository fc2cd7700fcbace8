# Run by cpack once the install is staged, before the Debian package is made:
# Depends gets what dpkg-shlibdeps finds for every program and library
# staged, after what the package runs (ffmpeg). CPack's own dpkg-shlibdeps
# step stays off: it would add ldconfig scripts for the libraries below
# /usr/lib, private ones that ldconfig never reads, and a package with such
# a script stays known to dpkg after its removal.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elf_files "")
foreach(file IN LISTS staged)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf_files "${file}")
    endif()
  endif()
endforeach()

# dpkg-shlibdeps reads debian/control in its working folder; an empty one
# does, as there is only one package.
set(scratch "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${scratch}/debian")
file(WRITE "${scratch}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${scratch}"
  OUTPUT_VARIABLE found ERROR_VARIABLE complaint RESULT_VARIABLE failed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT found MATCHES "Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps (Debian's dpkg-dev) failed: ${complaint}")
endif()
string(REGEX REPLACE "^.*Depends=" "" found "${found}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${found}")
file(REMOVE_RECURSE "${scratch}")
