# Checks what a built program or file says its version is, against the version text of the build
# (the header version/describe.cmake wrote) and the project's VERSION.
#   -DMODE=program  -DRUN=runner;program -DNAME=name: `program --version` prints "NAME TEXT"
#   -DMODE=resource -DWINDRES=windres -DFILE=file -DFILE_NAME=name -DDESCRIPTION=text: the version
#     resource of FILE names railcab, its own description and file name, and TEXT

file(STRINGS ${HEADER} line REGEX "^#define RAILCAB_VERSION_TEXT ")
string(REGEX REPLACE "^#define RAILCAB_VERSION_TEXT \"(.*)\"$" "\\1" text "${line}")
string(REPLACE "." "\\." version_re "${VERSION}")
if(NOT text MATCHES "^${version_re}(\\+[0-9A-Za-z.-]+)?$")
  message(FATAL_ERROR "the version text \"${text}\" is not the project's version ${VERSION} with git's description")
endif()

if(MODE STREQUAL "program")
  execute_process(COMMAND ${RUN} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[\r\n]+$" "" out "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NAME} --version exited with ${rc}: ${out}${err}")
  endif()
  if(NOT out STREQUAL "${NAME} ${text}")
    message(FATAL_ERROR "${NAME} --version printed \"${out}\"; expected \"${NAME} ${text}\"")
  endif()
  message(STATUS "${out}")
elseif(MODE STREQUAL "resource")
  # windres decompiles the resources of a built PE file into resource-script text.
  execute_process(COMMAND ${WINDRES} --input ${FILE} --input-format=coff --output-format=rc
    RESULT_VARIABLE rc OUTPUT_VARIABLE rc_text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the resources of ${FILE}: ${err}")
  endif()
  string(REGEX REPLACE "\\+.*" "" numbers "${VERSION}")
  string(REPLACE "." ";" numbers "${numbers}")
  list(APPEND numbers 0 0 0)
  list(SUBLIST numbers 0 3 numbers)
  list(JOIN numbers ", " numbers)
  set(expected
    "FILEVERSION ${numbers}, 0"
    "PRODUCTVERSION ${numbers}, 0"
    "VALUE \"ProductName\", \"railcab\""
    "VALUE \"FileDescription\", \"${DESCRIPTION}\""
    "VALUE \"OriginalFilename\", \"${FILE_NAME}\""
    "VALUE \"FileVersion\", \"${text}\""
    "VALUE \"ProductVersion\", \"${text}\"")
  set(missing)
  foreach(want IN LISTS expected)
    string(FIND "${rc_text}" "${want}" at)
    if(at LESS 0)
      list(APPEND missing "${want}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "the version resource of ${FILE} lacks:\n  ${missing}\nit reads:\n${rc_text}")
  endif()
  message(STATUS "${FILE}: railcab ${text}, \"${DESCRIPTION}\"")
else()
  message(FATAL_ERROR "MODE must be program or resource")
endif()
