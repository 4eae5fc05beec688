# Cross-build for 64-bit Windows with Debian's x86_64 mingw-w64 (railcab.dll for 64-bit hosts).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(RAILCAB_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
