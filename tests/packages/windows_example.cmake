# The release zip's walkthrough in docs/using-railcab.md shows what `railcab sim` prints on the
# example under Windows (the same on every platform, as tests/crossbuild holds it): every line
# before the outputs' paths.
#   -DRAILCAB=program -DSOURCE_DIR=dir -DWORK=dir
execute_process(COMMAND ${RAILCAB} sim examples/ato_two_stations.toml --out ${WORK}/windows_example
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "railcab sim exited with ${rc}:\n${printed}${err}")
endif()
string(FIND "${printed}" "\n\n" end)
string(SUBSTRING "${printed}" 0 ${end} printed)

file(READ ${SOURCE_DIR}/docs/using-railcab.md guide)
set(prompt ">railcab.exe sim examples\\ato_two_stations.toml\n")
string(FIND "${guide}" "${prompt}" at)
if(at LESS 0)
  message(FATAL_ERROR "docs/using-railcab.md has no Windows run of the example (a line ending in ${prompt})")
endif()
string(LENGTH "${prompt}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${guide}" ${at} -1 shown)
string(FIND "${shown}" "\n\n" end)
string(SUBSTRING "${shown}" 0 ${end} shown)
# The block is indented by seven spaces in the walkthrough's list.
string(REGEX REPLACE "(^|\n)       " "\\1" shown "${shown}")
if(NOT shown STREQUAL printed)
  message(FATAL_ERROR "docs/using-railcab.md shows the example's run as\n${shown}\nbut railcab sim prints\n${printed}")
endif()
