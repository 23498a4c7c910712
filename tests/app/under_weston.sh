#!/usr/bin/env bash
# Runs a window test natively on Wayland: starts weston's headless back end on a runtime folder of its
# own, runs the test with Qt's Wayland platform against it, and ends the compositor. Skipped (exit 77)
# with a message where weston or Qt's Wayland plugin is not installed.
#
#   under_weston.sh TEST [ARGS...]
set -u
if ! command -v weston >/dev/null; then
    echo "weston is not installed: apt-get install weston qt6-wayland"
    exit 77
fi
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS 2>/dev/null)
if [[ -n $plugins && ! -e $plugins/platforms/libqwayland-generic.so ]]; then
    echo "Qt's Wayland platform plugin is not installed: apt-get install qt6-wayland"
    exit 77
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket=wayland-sonavert --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [[ -S $runtime/wayland-sonavert ]] && break
    sleep 0.1
done
if [[ ! -S $runtime/wayland-sonavert ]]; then
    cat "$runtime/weston.log"
    echo "weston did not start"
    exit 1
fi
# The headless compositor has no seat, and Qt 6.4's Wayland text input reaches for the seat's text
# input when a line edit draws its cursor: no input method, as on a desktop without one.
WAYLAND_DISPLAY=wayland-sonavert QT_QPA_PLATFORM=wayland QT_IM_MODULE=none "$@"
