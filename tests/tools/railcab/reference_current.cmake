# Fails when the committed docs/reference.md differs from what `railcab reference` writes now.
execute_process(COMMAND ${RAILCAB} reference --out ${GENERATED} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "`railcab reference --out ${GENERATED}` failed with exit code ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${GENERATED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "docs/reference.md is out of date: run `railcab reference --out docs/reference.md` "
                      "and commit it (the new text is in ${GENERATED})")
endif()
