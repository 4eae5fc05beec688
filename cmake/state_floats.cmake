# The float members of PluginState, listed from plugin/core/state.h at build time so that the
# checks on the state's floats (none may turn NaN) cover every float the state ever gains.
#
# Included, it defines railcab_state_floats(TARGET): TARGET is given support/state_floats.h in the
# build tree, written again whenever state.h changes. Run as a script (cmake -DSTATE_HEADER=...
# -DOUTPUT=... -P state_floats.cmake), it writes that header.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  include_guard(GLOBAL)
  set(RAILCAB_STATE_FLOATS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  # railcab_state_floats(TARGET): TARGET, and whatever links it, can include
  # "support/state_floats.h", which is written before TARGET's dependents are compiled.
  function(railcab_state_floats target)
    set(dir ${PROJECT_BINARY_DIR}/generated)
    set(header ${dir}/support/state_floats.h)
    set(state ${PROJECT_SOURCE_DIR}/plugin/core/state.h)
    if(NOT TARGET railcab_state_floats_header)
      add_custom_command(
        OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -DSTATE_HEADER=${state} -DOUTPUT=${header}
          -P ${RAILCAB_STATE_FLOATS_SCRIPT}
        DEPENDS ${state} ${RAILCAB_STATE_FLOATS_SCRIPT}
        COMMENT "Listing the float members of PluginState"
        VERBATIM)
      add_custom_target(railcab_state_floats_header DEPENDS ${header})
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE ${dir})
    else()
      target_include_directories(${target} PRIVATE ${dir})
    endif()
    add_dependencies(${target} railcab_state_floats_header)
  endfunction()
  return()
endif()

# --- script mode: read STATE_HEADER, write OUTPUT --------------------------------------------

file(READ ${STATE_HEADER} text)

# The body of the struct, without comments.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
set(opening "struct PluginState {")
string(FIND "${text}" "${opening}" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${STATE_HEADER}: no `${opening}`")
endif()
string(LENGTH "${opening}" length)
math(EXPR begin "${begin} + ${length}")
string(SUBSTRING "${text}" ${begin} -1 text)
string(FIND "${text}" "\n};" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${STATE_HEADER}: PluginState has no closing `};`")
endif()
string(SUBSTRING "${text}" 0 ${end} text)

# The text is a CMake list already, one declaration an element: `float NAME = ...;`,
# `float NAME{...};` or `float NAME;` is a float member. A float declared in any other way
# (several at once, an array, a qualified or templated type) stops the build rather than slip
# past the list.
set(names)
foreach(declaration IN LISTS text)
  if(NOT declaration MATCHES "(^|[^A-Za-z0-9_])float([^A-Za-z0-9_]|$)")
    continue()
  endif()
  if(declaration MATCHES "^[ \t\r\n]*float[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*([={][^,]*)?$")
    list(APPEND names ${CMAKE_MATCH_1})
  else()
    string(STRIP "${declaration}" declaration)
    message(FATAL_ERROR "${STATE_HEADER}: cannot list the float member in `${declaration}`: "
      "declare it as `float name = value;`")
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${STATE_HEADER}: PluginState has no float members")
endif()

set(members)
foreach(name IN LISTS names)
  string(APPEND members "    &PluginState::${name},\n")
endforeach()
set(content "// Written by cmake/state_floats.cmake from plugin/core/state.h: do not edit.
#pragma once

#include \"core/state.h\"

namespace railcab::test {

/// Every float member of the state, in declaration order.
inline constexpr float PluginState::*kStateFloats[] = {
${members}};

}  // namespace railcab::test
")
file(WRITE ${OUTPUT} "${content}")
