# CLI11 and toml++ for the cross-builds. Both are header-only libraries, and Debian's packages of
# them (libcli11-dev, libtomlplusplus-dev) install their headers on the build machine, where the
# mingw-w64 compilers do not look: their own include path must not take in the build machine's
# /usr/include, whose C library headers are not Windows'. So each header tree is copied into the
# build tree, and a small package file there gives find_package() the same imported target the
# native build gets from the package: CLI11::CLI11, and tomlplusplus::tomlplusplus in its
# header-only form (Debian's native build links its shared library instead).
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(RAILCAB_BUILD_MACHINE_INCLUDE_DIR /usr/include CACHE PATH
    "Where the build machine's CLI11 and toml++ headers are (libcli11-dev, libtomlplusplus-dev)")

# railcab_cross_header_package(PACKAGE TARGET TREE HEADER [DEFINITIONS...]): copies the header
# tree TREE (which holds HEADER) and writes PACKAGE's package file defining TARGET.
function(railcab_cross_header_package package target tree header)
  set(root ${PROJECT_BINARY_DIR}/cross-header-libraries)
  if(NOT EXISTS ${RAILCAB_BUILD_MACHINE_INCLUDE_DIR}/${tree}/${header})
    message(FATAL_ERROR "${RAILCAB_BUILD_MACHINE_INCLUDE_DIR}/${tree}/${header} is missing: install "
                        "the Debian package of ${package} (scripts/install-deps.sh), or point "
                        "RAILCAB_BUILD_MACHINE_INCLUDE_DIR at its headers")
  endif()
  # Copied anew at every configure: only files that changed are rewritten.
  file(COPY ${RAILCAB_BUILD_MACHINE_INCLUDE_DIR}/${tree} DESTINATION ${root}/include)
  set(definitions "${ARGN}")
  file(CONFIGURE OUTPUT ${root}/${package}/${package}Config.cmake CONTENT [[
# Written by cmake/cross-header-libraries.cmake: the headers of @package@ for a cross-build.
if(NOT TARGET @target@)
  add_library(@target@ INTERFACE IMPORTED)
  set_target_properties(@target@ PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "@root@/include"
    INTERFACE_COMPILE_DEFINITIONS "@definitions@")
endif()
]] @ONLY)
  set(${package}_DIR ${root}/${package} CACHE PATH "${package} for the cross-build" FORCE)
endfunction()

railcab_cross_header_package(CLI11 CLI11::CLI11 CLI CLI.hpp)
railcab_cross_header_package(tomlplusplus tomlplusplus::tomlplusplus toml++ toml.h TOML_HEADER_ONLY=1)
