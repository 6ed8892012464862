#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation on the built-in simulated detector.
# The detector lives in ${KESTA_SIM_DIR:-$HOME/.local/share/kesta-sim} and keeps its state between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh release
simdir=${KESTA_SIM_DIR:-$HOME/.local/share/kesta-sim}
[ -f "$simdir/device.conf" ] || build/cli/kestactl sim init "$simdir" --preset demo
if [ -x build/app/kesta-awp ]; then
    exec build/app/kesta-awp --simulator "$simdir" "$@"
fi
exec build/cli/kestactl --simulator "$simdir" info
