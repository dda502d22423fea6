# The page's files, compressed with Brotli and embedded as a table of bytes, and the tool that
# writes such tables (embutir). A cross build compiles the tool for the build machine.
if(CMAKE_CROSSCOMPILING)
  find_program(NUVRA_CXX_NATIVO NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(NUVRA_EMBUTIR ${CMAKE_BINARY_DIR}/ferramentas-nativas/embutir)
  add_custom_command(
    OUTPUT ${NUVRA_EMBUTIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/ferramentas-nativas
    COMMAND ${NUVRA_CXX_NATIVO} -std=c++17 -O1 ${CMAKE_CURRENT_LIST_DIR}/embutir.cpp -o ${NUVRA_EMBUTIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embutir.cpp
    VERBATIM)
  add_custom_target(embutir DEPENDS ${NUVRA_EMBUTIR})
  set(NUVRA_EMBUTIR_DEPENDE embutir ${NUVRA_EMBUTIR})
else()
  add_executable(embutir ${CMAKE_CURRENT_LIST_DIR}/embutir.cpp)
  set(NUVRA_EMBUTIR $<TARGET_FILE:embutir>)
  set(NUVRA_EMBUTIR_DEPENDE embutir)
endif()

# Writes `saida`, a C++ source whose ativos_da_pagina() holds the eight page files.
function(nuvra_ativos_da_pagina saida)
  set(_ui ${PROJECT_SOURCE_DIR}/ui)
  set(_paginas index.html dorvi.css dorvi.js logo.png fonts/inter-400.woff2 fonts/inter-500.woff2
               fonts/inter-600.woff2 fonts/montserrat-latin.woff2)
  set(_pares)
  set(_comprimidos)
  foreach(arquivo ${_paginas})
    if(NOT EXISTS ${_ui}/${arquivo})
      message(FATAL_ERROR "ui/${arquivo} is missing (the fonts come from scripts/dependencias)")
    endif()
    set(_br ${CMAKE_CURRENT_BINARY_DIR}/ui/${arquivo}.br)
    add_custom_command(
      OUTPUT ${_br}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ui/fonts
      COMMAND ${BROTLI_EXE} -q 11 -f -o ${_br} ${_ui}/${arquivo}
      DEPENDS ${_ui}/${arquivo}
      VERBATIM)
    list(APPEND _comprimidos ${_br})
    list(APPEND _pares /${arquivo}=${_br})
  endforeach()
  add_custom_command(
    OUTPUT ${saida}
    COMMAND ${NUVRA_EMBUTIR} ${saida} ativos_da_pagina ${_pares}
    DEPENDS ${NUVRA_EMBUTIR_DEPENDE} ${_comprimidos}
    VERBATIM)
endfunction()
