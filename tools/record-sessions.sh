#!/usr/bin/env bash
# Records the USB sessions kept in tests/data/sessions anew on the simulator, with the outputs the
# replays must give. Run it when the requests a command sends change on purpose (a different
# walk of the record chain, another read size): the stored sessions then no longer match.
# Usage: tools/record-sessions.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kestactl=$root/${1:-build}/cli/kestactl
data=$root/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# name, the detector it is recorded on, the arguments (@DATA@ is the test data folder)
while read -r name preset args; do
    dir=$work/$name
    mkdir -p "$dir"
    "$kestactl" sim init "$dir/sim" --preset "$preset" >/dev/null
    printf '%s\n' "$args" >"$data/sessions/$name.args"
    command=${args//@DATA@/$data}
    set +e
    output=$(cd "$dir" && "$kestactl" --lang en --backup-dir bk --bases bases --simulator sim \
        --record "$data/sessions/$name.session" $command </dev/null 2>&1)
    code=$?
    set -e
    printf 'exit %s\n%s\n' "$code" "${output//$data/@DATA@}" >"$data/sessions/$name.expected"
    echo "$name: exit $code"
done <<'LIST'
list demo list
install system install @DATA@/impedance-100.pkg --yes
remove demo remove --index 3 --yes
LIST
