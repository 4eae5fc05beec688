# The tools' folders as layers with arrows one way: each folder of tools/ includes only the tools'
# folders below it, as the table below draws them (and docs/architecture.md draws); the plug-in's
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

set(LAYERS_DIR ${TOOLS_DIR})
set(LAYERS_NAME "tools/")
set(LAYERS_FILE "tests/tools_layers.cmake")
include(${CMAKE_CURRENT_LIST_DIR}/layers_walk.cmake)
