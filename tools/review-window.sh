#!/usr/bin/env bash
# Renders the workstation window offscreen on a simulated detector, one PNG per state and
# language (no detector, not ready, ready with the demo programs, production page with the
# developer panel, a results page with a C-scan, the about, progress, screenshot and flash-image
# windows) and the inspection protocol's page (exported as PDF, rendered by pdftoppm from
# poppler-utils), for a look before release. The screen is 1024×768, the smallest the window
# must fit: a main window whose frame leaves the screen fails the run.
# Usage: tools/review-window.sh [OUTDIR]   (default build/review)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/review}
build=${KESTA_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" kesta-awp-review >/dev/null
mkdir -p "$out"
screens=$(mktemp)
trap 'rm -f "$screens"' EXIT
echo '{"screens": [{"name": "review", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]}' >"$screens"
QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_LOGGING_RULES="qt.qpa.*=false" "$build/tests/app/kesta-awp-review" "$out"
