# The plug-in's folders as layers with arrows one way: core/ (what every stage uses) includes no
# other folder of the plug-in; the stage folders include core/ and, where listed below, each
# other; host/ (the frame cycle and the exports) sits on them all and is included by no stage.
# usage: cmake -DPLUGIN_DIR=<plugin/> -P plugin_layers.cmake
cmake_minimum_required(VERSION 3.20)
set(arrows
  core:
  announcements:core
  cab:core
  protection:core
  trackside:core
  host:announcements,cab,protection,trackside)
# The one arrow between stage folders: an ATC section beacon hands its route speeds to the ATC
# profile (UpdateAtcRouteSpeed), the home of their merge with the signal speeds.
set(allowed "trackside/beacon.cpp -> protection/atc_profile.h")

set(LAYERS_DIR ${PLUGIN_DIR})
set(LAYERS_NAME "plugin/")
set(LAYERS_FILE "tests/plugin_layers.cmake")
include(${CMAKE_CURRENT_LIST_DIR}/layers_walk.cmake)
