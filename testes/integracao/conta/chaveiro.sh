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
# A Secret Service call made before the unlocked keyring owns its bus name makes the bus start
# a second, locked one: give the bus our folders, and wait for the name before going on.
dbus-update-activation-environment HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME \
    XDG_RUNTIME_DIR 2>/dev/null || true
eval "$(printf 'senha-teste' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
for _ in $(seq 200); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null |
        grep -q true && break
    sleep 0.05
done

# The command gets a process group of its own, so whatever it started and left behind when it
# crashed (the server stand-in) ends with it instead of holding the test's output open.
set -m
"$@" &
comando=$!
status=0
wait "$comando" || status=$?
kill -TERM -- "-$comando" 2>/dev/null || true
exit "$status"
