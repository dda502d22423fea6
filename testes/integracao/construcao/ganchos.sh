#!/bin/bash
# Which configurations compile the test hooks, and which release builds are warned about them:
# every preset and plain configure of the repository, read by CMake itself from the real presets
# and the real option (cmake/GanchosTeste.cmake), in a project that builds nothing (no compiler
# is looked for, so the Windows presets configure without their libraries).
set -eu
raiz=$1
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

mkdir -p "$pasta/fonte/cmake"
cp "$raiz/CMakePresets.json" "$pasta/fonte/"
cp "$raiz/cmake/GanchosTeste.cmake" "$raiz/cmake/mingw-w64.cmake" "$pasta/fonte/cmake/"
cat >"$pasta/fonte/CMakeLists.txt" <<'FIM'
cmake_minimum_required(VERSION 3.25)
project(Ganchos NONE)
include(cmake/GanchosTeste.cmake)
message(STATUS "ganchos: ${NUVRA_GANCHOS_TESTE}")
FIM

# preset (- for none) | extra arguments | hooks | warned
casos=(
  "-|-G Ninja|OFF|nao"
  "-|-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo|OFF|nao"
  "-|-G Ninja -DCMAKE_BUILD_TYPE=Release|OFF|nao"
  "-|-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVRA_GANCHOS_TESTE=ON|ON|nao"
  "-|-G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVRA_GANCHOS_TESTE=ON|ON|sim"
  "-|-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DNUVRA_GANCHOS_TESTE=ON|ON|sim"
  "padrao||ON|nao"
  "sanitizadores||ON|nao"
  "windows||ON|nao"
  "release||OFF|nao"
  "windows-release||OFF|nao"
  "release|-DNUVRA_GANCHOS_TESTE=ON|ON|sim"
  "windows-release|-DNUVRA_GANCHOS_TESTE=ON|ON|sim"
)
falhas=0
n=0
for caso in "${casos[@]}"; do
  IFS='|' read -r preset extra ganchos avisado <<<"$caso"
  n=$((n + 1))
  build="$pasta/build-$n"
  argumentos=(-S "$pasta/fonte" -B "$build")
  [ "$preset" != - ] && argumentos+=(--preset "$preset")
  # shellcheck disable=SC2206
  [ -n "$extra" ] && argumentos+=($extra)
  if ! (cd "$pasta/fonte" && NUVRA_BIBLIOTECAS_WINDOWS= cmake "${argumentos[@]}") \
    >"$pasta/saida" 2>"$pasta/erros"; then
    echo "FALHOU [$caso]: cmake did not configure:"
    cat "$pasta/erros"
    falhas=$((falhas + 1))
    continue
  fi
  obtido=$(sed -n 's/^-- ganchos: //p' "$pasta/saida")
  if grep -q 'NUVRA_GANCHOS_TESTE=ON' "$pasta/erros"; then aviso=sim; else aviso=nao; fi
  if [ "$obtido" != "$ganchos" ] || [ "$aviso" != "$avisado" ]; then
    echo "FALHOU [$caso]: hooks $obtido (expected $ganchos), warned $aviso (expected $avisado)"
    cat "$pasta/erros"
    falhas=$((falhas + 1))
  fi
done
[ "$falhas" -eq 0 ]
