# One table: each program and argument list, the exit status and the message it must answer with,
# under wine. Run with -DWINE_RUN=... -DPREFIX=... -DREPLAY=railcab-replay.exe -DRAILCAB=railcab.exe
# (empty when the build has none) -DEXAMPLE=a scenario -DWORK=a folder of its own.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/good.seq "init 1\nframe 0 0\n")
file(COPY_FILE ${EXAMPLE} ${WORK}/good.toml)
set(device "is a name Windows keeps for a device")
# PROGRAM|ARGUMENTS (comma-separated)|STATUS|MESSAGE
set(cases
  "replay|aux.seq|2|cannot read aux.seq: 'aux.seq' ${device}"
  "replay|AUX|2|cannot read AUX: 'AUX' ${device}"
  "replay|con.seq|2|cannot read con.seq: 'con.seq' ${device}"
  "replay|nul.seq|2|cannot read nul.seq: 'nul.seq' ${device}"
  "replay|prn.txt|2|cannot read prn.txt: 'prn.txt' ${device}"
  "replay|com1.seq|2|cannot read com1.seq: 'com1.seq' ${device}"
  "replay|lpt9.seq|2|cannot read lpt9.seq: 'lpt9.seq' ${device}"
  "replay|sub/com3.x.seq|2|cannot read sub/com3.x.seq: 'com3.x.seq' ${device}"
  "replay|good.seq,--plugin,nul.dll|2|cannot load nul.dll: 'nul.dll' ${device}"
  "replay|auxiliary.seq|2|cannot read auxiliary.seq: there is no such file"
  "replay|good.seq|0|")
if(RAILCAB)
  list(APPEND cases
    "railcab|sim,aux.toml|2|aux.toml: cannot read the scenario: 'aux.toml' ${device}"
    "railcab|sim,COM1.toml|2|COM1.toml: cannot read the scenario: 'COM1.toml' ${device}"
    "railcab|sim,good.toml,--out,o,--record,nul.seq|2|cannot write nul.seq: 'nul.seq' ${device}"
    "railcab|sim,good.toml,--out,lpt1|2|cannot create lpt1: 'lpt1' ${device}"
    "railcab|sim,good.toml,--out,aux/o|2|cannot create aux/o: 'aux' ${device}"
    "railcab|replay,com2.seq|2|cannot read com2.seq: 'com2.seq' ${device}"
    "railcab|reference,--out,con.md|2|cannot write con.md: 'con.md' ${device}")
endif()
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 program)
  list(GET fields 1 arguments)
  list(GET fields 2 status)
  list(LENGTH fields n)
  set(wanted "")
  if(n GREATER 3)
    list(GET fields 3 wanted)
  endif()
  if(program STREQUAL "replay")
    set(exe ${REPLAY})
  else()
    set(exe ${RAILCAB})
  endif()
  string(REPLACE "," ";" arguments "${arguments}")
  execute_process(COMMAND ${WINE_RUN} ${PREFIX} ${exe} ${arguments}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(FIND "${err}" "${wanted}" at)
  if(NOT got STREQUAL status OR at EQUAL -1)
    message(SEND_ERROR "${program} ${arguments}: wanted status ${status} and \"${wanted}\"\ngot status ${got}: ${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${program} ${arguments}: ${got} ${err}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the device-name cases failed")
endif()
