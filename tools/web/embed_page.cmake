# Writes railcab.html: the page with the module (railcab.js, the WebAssembly inlined) and the
# bundled examples in it, one file that opens from disk.
# cmake -DPAGE=page.html -DJS=railcab.js -DEXAMPLES_DIR=examples -DOUT=railcab.html -P embed_page.cmake
file(READ ${PAGE} page)
file(READ ${JS} js)
file(GLOB examples ${EXAMPLES_DIR}/*.toml)
list(SORT examples)
set(areas "")
foreach(example ${examples})
  get_filename_component(name ${example} NAME_WE)
  file(READ ${example} toml)
  # A textarea's text is read with entities resolved, so & and < are all it needs escaped.
  string(REPLACE "&" "&amp;" toml "${toml}")
  string(REPLACE "<" "&lt;" toml "${toml}")
  string(APPEND areas "<textarea data-example=\"${name}\">${toml}</textarea>\n")
endforeach()
string(FIND "${js}" "</script" inside)
if(NOT inside EQUAL -1)
  message(FATAL_ERROR "${JS} holds </script, which would end the page's script early")
endif()
string(REPLACE "@RAILCAB_EXAMPLES@" "${areas}" page "${page}")
string(REPLACE "@RAILCAB_JS@" "${js}" page "${page}")
file(WRITE ${OUT}.part "${page}")
file(RENAME ${OUT}.part ${OUT})
