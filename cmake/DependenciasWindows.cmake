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
_biblioteca_windows(PkgConfig::CURL ARQUIVOS curl z DEFINICOES CURL_STATICLIB
                    SISTEMA ws2_32 crypt32 secur32 bcrypt advapi32 normaliz)
_biblioteca_windows(PkgConfig::BROTLI ARQUIVOS brotlidec brotlicommon)
_biblioteca_windows(PkgConfig::LIBDEFLATE ARQUIVOS deflate)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_bib}/include)

# The web view's SDK, restored from NuGet into the same cache (scripts/webview2-windows): its
# headers and its loader, WebView2Loader.dll, which ships beside NuvraDorvi.exe. The package's
# static loader is built by MSVC and needs that compiler's runtime, which mingw-w64 lacks.
find_path(NUVRA_WEBVIEW2_INCLUDE WebView2.h PATHS ${_bib}/webview2/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(NUVRA_WEBVIEW2_OPCOES WebView2EnvironmentOptions.h PATHS ${_bib}/webview2/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(NUVRA_WEBVIEW2_CARREGADOR WebView2Loader.dll PATHS ${_bib}/webview2/x64 NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# WebView2.h names <EventToken.h>, which mingw-w64 spells in lower case.
file(WRITE ${CMAKE_BINARY_DIR}/webview2-mingw/EventToken.h "#include <eventtoken.h>\n")
add_library(webview2::sdk INTERFACE IMPORTED)
set_target_properties(webview2::sdk PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${NUVRA_WEBVIEW2_INCLUDE};${CMAKE_BINARY_DIR}/webview2-mingw"
  INTERFACE_INCLUDE_DIRECTORIES "${NUVRA_WEBVIEW2_INCLUDE};${CMAKE_BINARY_DIR}/webview2-mingw")

find_program(BROTLI_EXE brotli REQUIRED NO_CMAKE_FIND_ROOT_PATH)
