# Windows test programs run under Wine, in a prefix of this build folder made on first use.
find_program(NUVRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(NUVRA_WINE NAMES wine64 wine REQUIRED)
get_filename_component(_pasta_wine ${NUVRA_WINE} DIRECTORY)
find_program(NUVRA_WINESERVER NAMES wineserver64 wineserver PATHS ${_pasta_wine} NO_DEFAULT_PATH)
find_program(NUVRA_WINESERVER NAMES wineserver REQUIRED)

set(NUVRA_PREFIXO_WINE ${CMAKE_BINARY_DIR}/wine/prefixo)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-executar.in ${CMAKE_BINARY_DIR}/wine/executar
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/executar)
