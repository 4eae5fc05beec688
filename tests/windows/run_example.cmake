# Runs `railcab.exe sim` on an example copied into "Линия 1 駅\ato two.toml" under WORK, with the
# outputs beside it, and checks that the run went through and wrote its three files there.
set(folder "Линия 1 駅")
file(REMOVE_RECURSE "${WORK}/${folder}")
file(MAKE_DIRECTORY "${WORK}/${folder}")
file(COPY_FILE ${EXAMPLE} "${WORK}/${folder}/ato two.toml")
execute_process(
  COMMAND ${WINE_RUN} ${PREFIX} ${RAILCAB} sim "${folder}\\ato two.toml" --out "${folder}\\out put"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "railcab.exe sim exited with ${rc}:\n${out}${err}")
endif()
if(NOT out MATCHES "stop Benten at 1800\\.0 m: stopped [0-9.]+ m (short of|past) the point")
  message(FATAL_ERROR "railcab.exe sim did not report the stop at Benten:\n${out}${err}")
endif()
foreach(name trace.csv summary.json report.html)
  if(NOT EXISTS "${WORK}/${folder}/out put/${name}")
    message(FATAL_ERROR "railcab.exe sim did not write ${folder}/out put/${name}:\n${out}")
  endif()
endforeach()
# The folder is named as Windows gave it, and the plug-in is the DLL beside railcab.exe.
if(NOT out MATCHES "Линия 1 駅\\\\out put\\\\summary\\.json")
  message(FATAL_ERROR "railcab.exe sim names its outputs otherwise:\n${out}")
endif()
file(READ "${WORK}/${folder}/out put/summary.json" summary)
if(NOT summary MATCHES "\"plugin\": \"[^\"]*railcab\\.dll\"")
  message(FATAL_ERROR "the run did not load the railcab.dll beside railcab.exe:\n${summary}")
endif()
message(STATUS "${out}")

# --png with no browser on the machine (none in a wine prefix): the answer names what a Windows
# user installs, not a Debian command.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=RAILCAB_BROWSER ${WINE_RUN} ${PREFIX} ${RAILCAB} sim
          "${folder}\\ato two.toml" --out "${folder}\\pictures" --png "${folder}\\charts.png"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT err MATCHES "install Google Chrome or Microsoft Edge" OR err MATCHES "apt install")
  message(FATAL_ERROR "railcab.exe sim --png without a browser said otherwise (exit ${rc}):\n${out}${err}")
endif()
