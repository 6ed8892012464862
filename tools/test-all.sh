#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build and the
# address+undefined sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for flavour in release asan; do
    echo "== $flavour build"
    tools/build.sh "$flavour"
    ctest --preset "$flavour" -j "$(nproc)"
    if [ "$flavour" = release ]; then
        echo "== package"
        tools/package.sh build
    fi
done
# The title bar as a window manager shows it, which the offscreen tests cannot see.
echo "== window title under X"
tools/check-title.sh build
# The fuzz targets, each for a bounded time, in their own clang build.
if [ -x tools/fuzz.sh ]; then
    echo "== fuzz"
    tools/fuzz.sh
fi
