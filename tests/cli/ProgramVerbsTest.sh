#!/usr/bin/env bash
# kestactl install, update, removal, restore and defragmentation on a simulated detector, as a
# service script would run them; every step checks the exit code and what the detector then holds.
set -u
K=$1
DATA=$2
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
SIM=$DIR/sim
BK=$DIR/backups
fail() { echo "FAIL: $*"; exit 1; }
# The register goes to a database of this run: scripts running at once share none.
kc() { "$K" --simulator "$SIM" --lang en --backup-dir "$BK" --bases "$DIR/Bases" "$@"; }
expect() { local want=$1; shift; "$@" >"$DIR/out" 2>&1; local rc=$?; [ "$rc" = "$want" ] || { cat "$DIR/out"; fail "$* exited $rc, not $want"; }; }
versions() { kc --json list | grep -o '"version":"[0-9.]*"' | cut -d'"' -f4 | tr '\n' ' '; }

"$K" sim init "$SIM" --preset system >/dev/null || fail "sim init"
expect 0 kc install "$DATA/impedance-100.pkg"
[ "$(versions)" = "1.00 " ] || fail "after install: $(versions)"

# The update asks; without --yes and with no answer it is declined and nothing changes.
expect 1 kc install "$DATA/impedance-105.pkg" </dev/null
[ "$(versions)" = "1.00 " ] || fail "declined update changed the detector: $(versions)"
expect 0 kc install "$DATA/impedance-105.pkg" --keep-data --yes
[ "$(versions)" = "1.05 " ] || fail "after update: $(versions)"
ls "$BK"/*v1.00.kbak >/dev/null 2>&1 || fail "no backup of the 1.00 records"

# The same version again is refused with the device's own text.
expect 1 kc install "$DATA/impedance-105.pkg" --yes
grep -q 'is already installed' "$DIR/out" || fail "refusal text: $(cat "$DIR/out")"
expect 1 kc install "$DIR/missing.pkg"
grep -q 'not found' "$DIR/out" || fail "missing file text"

# Removal by name, then the records come back from the backup.
expect 0 kc remove "Impedance flaw detector" --yes
[ "$(versions)" = "" ] || fail "after removal: $(versions)"
expect 0 kc restore "$BK"/*v1.05.kbak
[ "$(versions)" = "1.05 " ] || fail "after restore: $(versions)"

# Dead records of the update and the removal are packed away.
expect 0 kc defrag
tail=$(kc --json list | grep -o '"tailFree":[0-9]*' | cut -d: -f2)
free=$(kc --json list | grep -o '"free":[0-9]*' | cut -d: -f2)
[ "$tail" = "$free" ] || fail "after defragmentation the tail ($tail) is not all the free space ($free)"

# Every change sat inside one exchange, and the simulator saw no flash misuse.
awk '$1==17{open++} $1==18{open--} open<0||open>1{bad=1} END{exit bad||open}' "$SIM/commands.log" ||
    fail "unbalanced exchange brackets"
[ ! -s "$SIM/violations.log" ] || fail "flash discipline: $(cat "$SIM/violations.log")"

# No detector: exit code 3.
"$K" sim unplug "$SIM" >/dev/null
expect 3 kc install "$DATA/impedance-100.pkg"
