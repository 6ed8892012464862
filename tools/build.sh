#!/usr/bin/env bash
# Configures and builds one flavour: tools/build.sh [release|asan] -> build/ or build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
jobs=$(nproc)
case "$flavour" in
release) dir=build; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
asan) dir=build-asan; opts=(-DCMAKE_BUILD_TYPE=Debug -DKESTA_SANITIZE=ON -DKESTA_BENCH=OFF) ;;
*) echo "usage: tools/build.sh [release|asan]" >&2; exit 2 ;;
esac
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DKESTA_WERROR=$werror "${opts[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
