#!/usr/bin/env bash
# Renders the workstation window offscreen on a simulated detector, one PNG per state and
# language (no detector, not ready, ready with the demo programs, the device page with
# a program chosen and its records underlined in the memory map, production page with the
# developer panel, a results page with a C-scan, the results page with every field of its filter
# bar filled in, the results page over the whole screen sorted with the pointer on the C-scan,
# the about, progress, screenshot and flash-image windows) and the
# inspection protocol's page (exported as PDF, rendered by pdftoppm from poppler-utils), the
# protocols of several rows (their dialog and a three-page PDF) and "Same object", for a look
# before release. Each on a 1024×768 screen, the smallest the window must fit, and a 1920×1080 one,
# in OUTDIR/1024x768 and OUTDIR/1920x1080: a main window whose frame leaves the screen fails the run.
# Usage: tools/review-window.sh [OUTDIR]   (default build/review)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/review}
build=${KESTA_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" kesta-awp-review >/dev/null
screens=$(mktemp)
trap 'rm -f "$screens"' EXIT
for size in 1024x768 1920x1080; do
    mkdir -p "$out/$size"
    echo "{\"screens\": [{\"name\": \"review\", \"x\": 0, \"y\": 0, \"width\": ${size%x*}, \"height\": ${size#*x}, \"logicalDpi\": 96, \"dpr\": 1}]}" >"$screens"
    QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_LOGGING_RULES="qt.qpa.*=false" \
        "$build/tests/app/kesta-awp-review" "$out/$size"
done
