#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build and the
# address+undefined sanitizer build; the release run also tests the results database on PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# The release run tests the results database on PostgreSQL too, on a throw-away server whose
# socket lives in a folder of its own, stopped and removed however the script ends.
pgdir=""
stop_pg() {
    if [ -n "$pgdir" ]; then
        tools/pg-test-server.sh stop "$pgdir" || true
        rm -rf "$pgdir"
    fi
}
trap stop_pg EXIT
for flavour in release asan; do
    echo "== $flavour build"
    tools/build.sh "$flavour"
    if [ "$flavour" = release ]; then
        pgdir=$(mktemp -d /tmp/kesta-pg.XXXXXX)
        KESTA_TEST_PG=$(tools/pg-test-server.sh start "$pgdir" 54329)
        export KESTA_TEST_PG
        echo "== PostgreSQL for the tests: $KESTA_TEST_PG"
        ctest --preset "$flavour" -j "$(nproc)"
        unset KESTA_TEST_PG
        stop_pg
        pgdir=""
    else
        ctest --preset "$flavour" -j "$(nproc)"
    fi
    if [ "$flavour" = release ]; then
        echo "== package"
        tools/package.sh build --install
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
