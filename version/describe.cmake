# The version text: railcab_version_text(OUT SOURCE_DIR VERSION). Run as a script
# (-DSOURCE_DIR -DVERSION -DOUT_DIR -P describe.cmake) it writes version.cpp and version_rc.h
# into OUT_DIR, each only when its text changed, so their users rebuild only then.

function(railcab_version_text out source_dir version)
  set(text ${version})
  find_package(Git QUIET)
  if(GIT_FOUND)
    # Only the checkout of this source: a tarball unpacked inside some other repository gets the
    # plain version, not that repository's description.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
      WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE top
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" src)
    endif()
    if(rc EQUAL 0 AND top STREQUAL src)
      execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --dirty --always
        WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE described
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(rc EQUAL 0 AND NOT described STREQUAL "")
        # On the release tag itself the version stands alone; anywhere else git's description
        # follows as build metadata, without the tag when it is this release's.
        string(REGEX REPLACE "^v?${version}(-|$)" "" rest "${described}")
        if(NOT rest STREQUAL "")
          set(text "${version}+${rest}")
        endif()
      endif()
    endif()
  endif()
  set(${out} ${text} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  railcab_version_text(RAILCAB_VERSION_TEXT ${SOURCE_DIR} ${VERSION})
  string(REPLACE "." ";" parts ${VERSION})
  list(APPEND parts 0 0 0)
  list(GET parts 0 RAILCAB_VERSION_MAJOR)
  list(GET parts 1 RAILCAB_VERSION_MINOR)
  list(GET parts 2 RAILCAB_VERSION_PATCH)
  # configure_file leaves a file alone when its text is unchanged.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.cpp.in ${OUT_DIR}/version.cpp @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version_rc.h.in ${OUT_DIR}/version_rc.h @ONLY)
endif()
