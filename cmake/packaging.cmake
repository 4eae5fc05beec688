# DRAFT, not yet included by the top CMakeLists.txt: the release packages, built by CPack from
# each tree (`cpack --config build/win32/CPackConfig.cmake`, ...).
#   railcab-VERSION-win32.zip, railcab-VERSION-win64.zip: railcab.dll and railcab.exe side by side,
#     with railcab-replay.exe, the docs, the examples, LICENSE, CHANGELOG.md and a README-first text
#   railcab-VERSION-linux-x86_64.tar.gz: librailcab.so and railcab, the same documents
# Still to settle before it is included:
#   - the Linux railcab finds its librailcab.so from its own place (today the build tree's path is
#     compiled in), e.g. lib/librailcab.so beside bin/, or both in the top folder;
#   - the README-first text (where the DLL goes in a train's folder, running railcab.exe sim on
#     the example and opening the report);
#   - a test that unpacks each archive into an empty folder outside the build tree and runs the
#     example from there (under wine for the Windows ones).

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(RAILCAB_PACKAGE_PLATFORM win32)
  else()
    set(RAILCAB_PACKAGE_PLATFORM win64)
  endif()
  set(CPACK_GENERATOR ZIP)
  # Everything in the top folder of the archive: railcab.exe loads the railcab.dll beside it.
  install(TARGETS railcab RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(TARGETS railcab-cli railcab-replay RUNTIME DESTINATION .)
else()
  set(RAILCAB_PACKAGE_PLATFORM linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  install(TARGETS railcab LIBRARY DESTINATION .)
  install(TARGETS railcab-cli railcab-replay RUNTIME DESTINATION .)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME railcab)
set(CPACK_PACKAGE_VENDOR "the railcab developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "railcab train-control plug-in and its tools")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The release number alone: RAILCAB_VERSION_TEXT (with git's description) is what the programs
# print, and is known here only as of the last configure.
set(CPACK_PACKAGE_FILE_NAME railcab-${PROJECT_VERSION}-${RAILCAB_PACKAGE_PLATFORM})
# One folder in the archive, named like the archive, so unpacking never scatters files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
