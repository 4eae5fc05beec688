# Cross-build for 32-bit Windows with Debian's i686 mingw-w64 (the product railcab.dll).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(RAILCAB_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
