# The Windows build's libraries: static, cross-built by scripts/bibliotecas-windows into a cache
# folder. Targets carry the Linux build's names so modules link the same way on both.
set(NUVRA_BIBLIOTECAS_WINDOWS "$ENV{NUVRA_BIBLIOTECAS_WINDOWS}"
    CACHE PATH "Folder printed by scripts/bibliotecas-windows")
if(NOT EXISTS "${NUVRA_BIBLIOTECAS_WINDOWS}/versoes")
  message(FATAL_ERROR "No Windows libraries at '${NUVRA_BIBLIOTECAS_WINDOWS}': "
                      "export NUVRA_BIBLIOTECAS_WINDOWS=$(scripts/bibliotecas-windows)")
endif()
set(_bib ${NUVRA_BIBLIOTECAS_WINDOWS})
list(APPEND CMAKE_FIND_ROOT_PATH ${_bib})

find_package(Threads REQUIRED)
find_package(GTest CONFIG REQUIRED)

function(_biblioteca_windows alvo)
  cmake_parse_arguments(A "" "" "ARQUIVOS;DEFINICOES;SISTEMA" ${ARGN})
  list(TRANSFORM A_ARQUIVOS PREPEND ${_bib}/lib/lib)
  list(TRANSFORM A_ARQUIVOS APPEND .a)
  list(POP_FRONT A_ARQUIVOS principal)
  add_library(${alvo} STATIC IMPORTED)
  set_target_properties(${alvo} PROPERTIES
    IMPORTED_LOCATION ${principal}
    INTERFACE_INCLUDE_DIRECTORIES ${_bib}/include
    INTERFACE_COMPILE_DEFINITIONS "${A_DEFINICOES}"
    INTERFACE_LINK_LIBRARIES "${A_ARQUIVOS};${A_SISTEMA}")
endfunction()

_biblioteca_windows(PkgConfig::SODIUM ARQUIVOS sodium DEFINICOES SODIUM_STATIC SISTEMA advapi32)
_biblioteca_windows(PkgConfig::LIBZIP ARQUIVOS zip z DEFINICOES ZIP_STATIC SISTEMA bcrypt advapi32)
_biblioteca_windows(PkgConfig::CURL ARQUIVOS curl z DEFINICOES CURL_STATICLIB
                    SISTEMA ws2_32 crypt32 secur32 bcrypt advapi32 normaliz)
_biblioteca_windows(PkgConfig::BROTLI ARQUIVOS brotlidec brotlicommon)
_biblioteca_windows(PkgConfig::LIBDEFLATE ARQUIVOS deflate)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_bib}/include)
