# Sourced (POSIX sh) inside a private session bus, once HOME and XDG_* point at a fresh folder:
# starts an unlocked Secret Service there. A Secret Service call made before the unlocked
# keyring owns its bus name makes the bus start a second, locked one: give the bus our folders,
# and wait for the name before going on.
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
