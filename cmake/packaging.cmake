# The release packages, built by CPack from a built tree (`cpack --config TREE/CPackConfig.cmake`,
# or scripts/release.sh for all three):
#   railcab-VERSION-win32.zip, railcab-VERSION-win64.zip: railcab.dll and railcab.exe side by side
#     (railcab.exe loads the railcab.dll in its own folder), the session recorder
#     railcab-recorder.dll with its settings file, the docs, the examples, LICENSE,
#     CHANGELOG.md and README-first.txt on where the DLL goes and how to run the example
#   railcab-VERSION-linux-x86_64.tar.gz: librailcab.so beside railcab and railcab-replay (which
#     load the librailcab.so beside them), the same documents
# Everything sits in one folder named like the archive, so unpacking never scatters files.

if(NOT TARGET railcab-cli)
  return()
endif()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(RAILCAB_PACKAGE_PLATFORM win32)
    set(RAILCAB_PACKAGE_BITS 32)
    set(RAILCAB_PACKAGE_HOST "32-bit, as the simulator loads it")
  else()
    set(RAILCAB_PACKAGE_PLATFORM win64)
    set(RAILCAB_PACKAGE_BITS 64)
    set(RAILCAB_PACKAGE_HOST "64-bit, for a 64-bit host (the 32-bit simulator needs
                  the railcab.dll of railcab-${PROJECT_VERSION}-win32.zip)")
  endif()
  set(CPACK_GENERATOR ZIP)
  set(readme ${PROJECT_SOURCE_DIR}/cmake/packaging/README-first-windows.txt.in)
  set(readme_newlines WIN32)  # for Notepad of every Windows
  # The DLL alone: its import library is for linking against it, which no user does.
  install(TARGETS railcab RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  install(TARGETS railcab-cli RUNTIME DESTINATION .)
  # The session recorder, which a train loads instead of railcab.dll, and its settings' template.
  install(TARGETS railcab-recorder RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/recorder/railcab-recorder.txt DESTINATION .)
else()
  set(RAILCAB_PACKAGE_PLATFORM linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  set(readme ${PROJECT_SOURCE_DIR}/cmake/packaging/README-first-linux.txt.in)
  set(readme_newlines UNIX)
  install(TARGETS railcab LIBRARY DESTINATION .)
  install(TARGETS railcab-cli railcab-replay RUNTIME DESTINATION .)
endif()

# A report without its charts is no release: the chart library is built into railcab, from
# tools/report/node_modules, which `npm ci` there fills before the build.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tools/report/node_modules/uplot/dist/uPlot.iife.min.js)
  install(CODE "message(FATAL_ERROR \"this railcab was built without the report's chart library: run \
`npm ci --no-audit --no-fund` in tools/report, then build again before packaging\")")
endif()

set(RAILCAB_PACKAGE_NAME railcab-${PROJECT_VERSION}-${RAILCAB_PACKAGE_PLATFORM})
configure_file(${readme} ${PROJECT_BINARY_DIR}/packaging/README-first.txt @ONLY NEWLINE_STYLE ${readme_newlines})
install(FILES ${PROJECT_BINARY_DIR}/packaging/README-first.txt ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
# The documents, but for the README's picture of the report (the README is not packed).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs PATTERN images EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME railcab)
set(CPACK_PACKAGE_VENDOR "the railcab developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "railcab train-control plug-in and its tools")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The release number alone: RAILCAB_VERSION_TEXT (with git's description) is what the programs
# print, and is known here only as of the last configure.
set(CPACK_PACKAGE_FILE_NAME ${RAILCAB_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
