#!/bin/bash
# Runs a command in a session bus of its own with an unlocked Secret Service, HOME and XDG_* in a
# fresh temporary folder, so nothing of the machine's own keyring or files is touched.
set -eu
if [ -z "${NUVRA_TESTE_CHAVEIRO:-}" ]; then
    NUVRA_TESTE_CHAVEIRO=1 exec dbus-run-session -- "$0" "$@"
fi
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
export HOME="$pasta" XDG_DATA_HOME="$pasta/dados" XDG_CONFIG_HOME="$pasta/config" \
    XDG_CACHE_HOME="$pasta/cache" XDG_RUNTIME_DIR="$pasta/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
. "$(cd "$(dirname "$0")/../../apoio" && pwd)/chaveiro_desbloqueado.sh"

# The command gets a process group of its own, so whatever it started and left behind when it
# crashed (the server stand-in) ends with it instead of holding the test's output open.
set -m
"$@" &
comando=$!
status=0
wait "$comando" || status=$?
kill -TERM -- "-$comando" 2>/dev/null || true
exit "$status"
