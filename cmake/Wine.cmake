# Windows test programs run under Wine, in a prefix of this build folder made on first use.
find_program(NUVRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(NUVRA_WINE NAMES wine64 wine REQUIRED)
get_filename_component(_pasta_wine ${NUVRA_WINE} DIRECTORY)
find_program(NUVRA_WINESERVER NAMES wineserver64 wineserver PATHS ${_pasta_wine} NO_DEFAULT_PATH)
find_program(NUVRA_WINESERVER NAMES wineserver REQUIRED)

set(NUVRA_PREFIXO_WINE ${CMAKE_BINARY_DIR}/wine/prefixo)
# executar runs any Windows program (the service a test starts, Wine's own keeper); rodar-teste
# runs a test program, and lists its tests, through it.
set(NUVRA_WINE_EXECUTAR ${CMAKE_BINARY_DIR}/wine/executar)
foreach(_script executar rodar-teste)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-${_script}.in ${CMAKE_BINARY_DIR}/wine/${_script}
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/rodar-teste)
