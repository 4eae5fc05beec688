# railcab.exe under wine given what Windows users and their shells hand over: a scenario path that
# starts with / (as wine and some shells pass one), and an output that another program holds open.
# Run with -DWINE_RUN=... -DPREFIX=... -DRAILCAB=railcab.exe -DHOLD=hold_open.exe -DEXAMPLE=a scenario
# -DWORK=a folder of its own (an absolute path).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/routes)
file(COPY_FILE ${EXAMPLE} ${WORK}/routes/line.toml)
set(failures 0)

# A path that starts with /, which Windows-style option parsing would take for an option.
execute_process(
  COMMAND ${WINE_RUN} ${PREFIX} ${RAILCAB} sim ${WORK}/routes/line.toml --out ${WORK}/out
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/out/report.html)
  message(SEND_ERROR "railcab.exe sim ${WORK}/routes/line.toml exited with ${rc}:\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()

# The report held open by another program: the run says so, keeps the old outputs, and leaves no
# second name of any of them behind.
file(READ ${WORK}/out/report.html before)
file(REMOVE ${WORK}/done)
execute_process(
  COMMAND ${WINE_RUN} ${PREFIX} ${HOLD} ${WORK}/out/report.html ${WORK}/done
  COMMAND sh -c "read held; echo \"$held\"; \"$0\" \"$1\" \"$2\" sim \"$3\" --out \"$4\" 2>&1; echo \"status $?\"; touch \"$5\""
          ${WINE_RUN} ${PREFIX} ${RAILCAB} ${WORK}/routes/line.toml ${WORK}/out ${WORK}/done
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "^held")
  message(FATAL_ERROR "hold_open did not hold the report open:\n${out}${err}")
endif()
if(NOT out MATCHES "status 2")
  message(SEND_ERROR "railcab.exe sim onto a report held open did not exit with 2:\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()
if(NOT out MATCHES "report\\.html: it is open in another program, which keeps it from being replaced; close it there and run again")
  message(SEND_ERROR "railcab.exe sim onto a report held open did not say so:\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()
file(READ ${WORK}/out/report.html after)
if(NOT before STREQUAL after)
  message(SEND_ERROR "the report held open was changed")
  math(EXPR failures "${failures} + 1")
endif()
file(GLOB left ${WORK}/out/.*)
if(left)
  message(SEND_ERROR "temporary files left beside the outputs: ${left}")
  math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the Windows hostile cases failed")
endif()
