# The plug-in's folders as layers with arrows one way: core/ (what every stage uses) includes no
# other folder of the plug-in; the stage folders include core/ and, where listed below, each
# other; host/ (the frame cycle and the exports) is included by no stage folder.
# usage: cmake -DPLUGIN_DIR=<plugin/> -P plugin_layers.cmake
cmake_minimum_required(VERSION 3.20)
set(stages announcements cab protection trackside)
# The one arrow between stage folders: an ATC section beacon hands its route speeds to the ATC
# profile (UpdateAtcRouteSpeed), the home of their merge with the signal speeds.
set(allowed "trackside/beacon.cpp -> protection/atc_profile.h")

file(GLOB_RECURSE sources RELATIVE ${PLUGIN_DIR} ${PLUGIN_DIR}/*.h ${PLUGIN_DIR}/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[a-z_]+" folder "${source}")
  file(STRINGS ${PLUGIN_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z_]+/[a-z_.]+)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[a-z_]+" to "${target}")
    if(to STREQUAL folder OR to STREQUAL "core")
      continue()
    endif()
    if(folder STREQUAL "host" AND NOT to STREQUAL "host")
      continue()
    endif()
    if("${source} -> ${target}" IN_LIST allowed)
      continue()
    endif()
    list(APPEND faults "${source} -> ${target}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "arrows against the plug-in's layers (core/ below the stages, host/ above them):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of plugin/: every include within its layer or down")
