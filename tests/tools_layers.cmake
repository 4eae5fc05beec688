# The tools' folders as layers with arrows one way: each folder of tools/ includes only the tools'
# folders below it, as the table below draws them (and the README's drawing shows); the plug-in's
# folders are below them all. A folder not in the table is a fault too: a new folder comes with
# its arrows.
# usage: cmake -DTOOLS_DIR=<tools/> -P tools_layers.cmake
cmake_minimum_required(VERSION 3.20)
# FOLDER:ARROW,ARROW...: the folders each one may include directly, and through them everything
# they may include.
set(arrows
  beacons: output: hostcall: strict_toml:output
  calls:output
  scenario:beacons,strict_toml,hostcall,output
  sim:scenario,calls,hostcall
  results:sim
  route_view:sim
  report:results,route_view
  pictures:output,hostcall
  compare:report,pictures
  runs:report,pictures
  check:runs
  replay:calls,hostcall
  recorder:calls,hostcall
  recording:runs
  railcab:compare,runs,check,replay,recording
  web:runs,check)
# Arrows outside the layers, each with its reason: the page shows the keys' meanings from the
# command line's one table of them.
set(allowed "web/web_session.cpp -> railcab/meanings.h")

foreach(entry IN LISTS arrows)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(APPEND folders ${folder})
  set(reach_${folder} "")
  list(LENGTH parts n)
  if(n GREATER 1)
    list(GET parts 1 down)
    string(REPLACE "," ";" reach_${folder} "${down}")
  endif()
endforeach()
# Everything each folder reaches: its arrows, and theirs (the table lists each folder after those it
# points to, so one pass in its order is enough).
foreach(folder IN LISTS folders)
  set(all ${reach_${folder}})
  foreach(down IN LISTS reach_${folder})
    list(APPEND all ${reach_${down}})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(reach_${folder} ${all})
endforeach()

file(GLOB entries RELATIVE ${TOOLS_DIR} ${TOOLS_DIR}/*)
set(faults "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${TOOLS_DIR}/${entry} AND NOT entry IN_LIST folders)
    list(APPEND faults "tools/${entry}/ is in no layer: add it to tests/tools_layers.cmake with its arrows")
  endif()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${TOOLS_DIR} ${TOOLS_DIR}/*.h ${TOOLS_DIR}/*.cpp)
list(FILTER sources EXCLUDE REGEX "/node_modules/")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[a-z_]+" folder "${source}")
  file(STRINGS ${TOOLS_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z_]+/[a-z_.]+)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[a-z_]+" to "${target}")
    if(to STREQUAL folder OR NOT to IN_LIST folders OR to IN_LIST reach_${folder})
      continue()  # within the folder, into the plug-in, or down
    endif()
    if("${source} -> ${target}" IN_LIST allowed)
      continue()
    endif()
    list(APPEND faults "${source} -> ${target}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "arrows against the tools' layers (tests/tools_layers.cmake):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of tools/: every include within its folder or down")
