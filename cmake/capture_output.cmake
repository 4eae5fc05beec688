# Writes what a program prints to a file, rewriting the file only where it changed.
# cmake -DPROGRAM=prog [-DEMULATOR=node] -DOUT=file -P capture_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
