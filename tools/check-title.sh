#!/usr/bin/env bash
# The main window's title as a window manager shows it, on a real X server: exactly "AWP KESTA-C"
# in English and "АРМ КЕСТА-С" in Russian, never the two together. Runs kesta-awp on a simulated
# detector under Xvfb with openbox, the language set in its settings file before start, and reads
# the window's _NET_WM_NAME. Installs Xvfb and openbox when they are missing.
#   tools/check-title.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
tools/install-deps.sh xvfb openbox x11-utils

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# A copy of the program in a folder of its own: its settings file and lock stay in there.
mkdir -p "$work/bin"
mkdir -m 700 "$work/run"
cp "$build/app/kesta-awp" "$work/bin/"
"$build/cli/kestactl" sim init "$work/sim" --preset demo >/dev/null
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
# The test scripts run Qt offscreen; this check is about the X server.
export QT_QPA_PLATFORM=xcb

# _NET_WM_NAME of the kesta-awp window the window manager lists; empty while there is none.
title() {
    local ids id
    ids=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' || true)
    for id in $ids; do
        if xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"kesta-awp"'; then
            LC_ALL=C.UTF-8 xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
            return
        fi
    done
}

failed=0
check() {
    local language=$1 want=$2 got="" pid
    printf '[Misc]\nLanguage=%s\n' "$language" >"$work/bin/kesta-awp.ini"
    "$work/bin/kesta-awp" --simulator "$work/sim" >"$work/awp.log" 2>&1 &
    pid=$!
    # Up to 30 s for the window; then its title must stay put for a moment.
    for _ in $(seq 300); do
        got=$(title)
        [ "$got" = "$want" ] && break
        sleep 0.1
    done
    sleep 1
    got=$(title)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ "$got" = "$want" ]; then
        echo "ok   Language=$language: \"$got\""
    else
        echo "FAIL Language=$language: \"$got\", want \"$want\""
        cat "$work/awp.log"
        failed=1
    fi
}

check 2 "AWP KESTA-C"
check 1 "АРМ КЕСТА-С"
exit $failed
