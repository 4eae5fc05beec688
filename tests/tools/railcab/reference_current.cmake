# Fails when a committed reference differs from what `railcab reference` writes now.
# -DRAILCAB=program -DCOMMITTED=file -DGENERATED=file [-DSUBCOMMAND=scenario]
if(DEFINED SUBCOMMAND)
  set(command reference ${SUBCOMMAND})
else()
  set(command reference)
endif()
execute_process(COMMAND ${RAILCAB} ${command} --out ${GENERATED} RESULT_VARIABLE status)
string(REPLACE ";" " " shown "${command}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "`railcab ${shown} --out ${GENERATED}` failed with exit code ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${GENERATED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  get_filename_component(name ${COMMITTED} NAME)
  message(FATAL_ERROR "docs/${name} is out of date: run `railcab ${shown} --out docs/${name}` "
                      "and commit it (the new text is in ${GENERATED})")
endif()
