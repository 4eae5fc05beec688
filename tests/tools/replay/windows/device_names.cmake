# One table: each argument list given to railcab-replay.exe, the exit status and the message it
# must answer with. Run with -DWINE_RUN=... -DPREFIX=... -DREPLAY=... -DWORK=...
file(WRITE ${WORK}/good.seq "init 1\nframe 0 0\n")
set(cases
  "aux.seq|2|cannot read aux.seq: 'aux.seq' is a name Windows keeps for a device"
  "AUX|2|cannot read AUX: 'AUX' is a name Windows keeps for a device"
  "con.seq|2|cannot read con.seq: 'con.seq' is a name Windows keeps for a device"
  "nul.seq|2|cannot read nul.seq: 'nul.seq' is a name Windows keeps for a device"
  "prn.txt|2|cannot read prn.txt: 'prn.txt' is a name Windows keeps for a device"
  "com1.seq|2|cannot read com1.seq: 'com1.seq' is a name Windows keeps for a device"
  "lpt9.seq|2|cannot read lpt9.seq: 'lpt9.seq' is a name Windows keeps for a device"
  "sub/com3.x.seq|2|cannot read sub/com3.x.seq: 'com3.x.seq' is a name Windows keeps for a device"
  "good.seq,--plugin,nul.dll|2|cannot load nul.dll: 'nul.dll' is a name Windows keeps for a device"
  "auxiliary.seq|2|cannot read auxiliary.seq: there is no such file"
  "good.seq|0|")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 arguments)
  list(GET fields 1 status)
  list(LENGTH fields n)
  set(message "")
  if(n GREATER 2)
    list(GET fields 2 message)
  endif()
  string(REPLACE "," ";" arguments "${arguments}")
  execute_process(COMMAND ${WINE_RUN} ${PREFIX} ${REPLAY} ${arguments}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(FIND "${err}" "${message}" at)
  if(NOT got STREQUAL status OR at EQUAL -1)
    message(SEND_ERROR "railcab-replay.exe ${arguments}: wanted status ${status} and \"${message}\"\n"
                       "got status ${got}: ${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "railcab-replay.exe ${arguments}: ${got} ${err}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the device-name cases failed")
endif()
