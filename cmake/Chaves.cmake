# The four built-in settings shared by both programs. Their defaults are the development keys in
# ferramentas/chaves-dev/; a maker passes its own with -D at configure time.
set(_chaves ${PROJECT_SOURCE_DIR}/ferramentas/chaves-dev)
file(READ ${_chaves}/catalogo.pub _pub_catalogo)
string(STRIP "${_pub_catalogo}" _pub_catalogo)
# The updater key is the padded base64 of the whole two-line minisign public-key file.
execute_process(
  COMMAND base64 -w0 ${_chaves}/atualizador.pub
  OUTPUT_VARIABLE _pub_atualizador_b64 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(NUVRA_CHAVE_CATALOGO "${_pub_catalogo}" CACHE STRING
    "Ed25519 public key of the catalogue, 43 characters of unpadded base64url")
set(NUVRA_PREFIXO_CATALOGO "nuvra-dorvi-v1" CACHE STRING "Context prefix of catalogue signatures, 14 ASCII bytes")
set(NUVRA_CHAVE_ATUALIZADOR "${_pub_atualizador_b64}" CACHE STRING
    "Base64 of the minisign public-key file that signs the setup programs")
set(NUVRA_SERVIDOR_PADRAO "https://dorvi.nuvrasoftware.com" CACHE STRING "Built-in server address (https)")

string(LENGTH "${NUVRA_PREFIXO_CATALOGO}" _n)
if(NOT _n EQUAL 14)
  message(FATAL_ERROR "NUVRA_PREFIXO_CATALOGO must be 14 bytes long")
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Release"
   AND (NUVRA_CHAVE_CATALOGO STREQUAL _pub_catalogo OR NUVRA_CHAVE_ATUALIZADOR STREQUAL _pub_atualizador_b64))
  message(WARNING "Release build with the DEVELOPMENT keys of ferramentas/chaves-dev: pass your own "
                  "NUVRA_CHAVE_CATALOGO and NUVRA_CHAVE_ATUALIZADOR.")
endif()
