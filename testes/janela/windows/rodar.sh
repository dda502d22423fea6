#!/bin/sh
# Runs the window tests under a virtual screen, in a Wine prefix of their own: the shared warm
# prefix started without a display, and Wine keeps the display a prefix started with.
#   rodar.sh EXECUTAR PREFIXO DORMIR PROGRAMA
set -u
executar=$1 prefixo=$2 dormir=$3 programa=$4
export NUVRA_PREFIXO_WINE="$prefixo"
xvfb-run -a -s "-screen 0 1600x1000x24" sh -c '
  "$1" --aquecer "$2" || exit 1
  "$1" "$3"
  status=$?
  "$1" --encerrar
  exit $status' sh "$executar" "$dormir" "$programa"
