#!/bin/sh
# Runs the end-to-end test in a desktop session of its own: a private session bus with an
# unlocked Secret Service, a virtual display, HOME and XDG_* in a fresh temporary folder, and a
# default browser that only follows the sign-in page's redirects with curl.
set -eu
if [ -z "${NUVRA_TESTE_SESSAO:-}" ]; then
    NUVRA_TESTE_SESSAO=1 exec dbus-run-session -- "$0" "$@"
fi
aqui=$(cd "$(dirname "$0")" && pwd)
pasta=$(mktemp -d /tmp/dorvi-sistema-XXXXXX)
trap 'rm -rf "$pasta"' EXIT
export HOME="$pasta/home" XDG_DATA_HOME="$pasta/home/dados" XDG_CONFIG_HOME="$pasta/home/config" \
    XDG_CACHE_HOME="$pasta/home/cache" XDG_STATE_HOME="$pasta/home/estado" \
    XDG_RUNTIME_DIR="$pasta/run"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
. "$(cd "$(dirname "$0")/../../apoio" && pwd)/chaveiro_desbloqueado.sh"

cat >"$XDG_DATA_HOME/applications/navegador-teste.desktop" <<FIM
[Desktop Entry]
Type=Application
Name=Navegador de teste
Exec=$aqui/navegador.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
FIM
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<FIM
[Default Applications]
x-scheme-handler/http=navegador-teste.desktop
x-scheme-handler/https=navegador-teste.desktop
FIM
export NUVRA_TESTE_PASTA="$pasta"
# -noreset: a screen that resets when its last client goes drops an app connecting meanwhile.
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$@"
