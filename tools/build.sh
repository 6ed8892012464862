#!/usr/bin/env bash
# Configures and builds one flavour from CMakePresets.json: tools/build.sh [release|asan]
# -> build/ or build-asan/. Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
release | asan) ;;
*) echo "usage: tools/build.sh [release|asan]" >&2; exit 2 ;;
esac
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake --preset "$flavour" -DKESTA_WERROR=$werror >/dev/null
cmake --build --preset "$flavour" -j "$(nproc)"
