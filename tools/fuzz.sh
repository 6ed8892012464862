#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer, address + undefined) into build-fuzz/ and runs
# each for a bounded time from its seed corpus. Any finding fails the script.
#   tools/fuzz.sh [SECONDS]   (default 60 per target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(load_package archive_load item_reads flaw_record paradox_import)
# Inputs may grow to 16 KiB; a Paradox table's data block alone is 16 KiB, so its inputs get more.
declare -A max_len=([paradox_import]=65536)
# The "fuzz" preset of CMakePresets.json: clang-14, KESTA_FUZZ, no window, no benchmarks.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
rm -rf build-fuzz/findings
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
    echo "== fuzz_$t for ${seconds}s"
    # Fresh inputs go to a scratch folder; the committed seeds stay as they are.
    work=build-fuzz/corpus/$t
    log=build-fuzz/findings/$t.log
    mkdir -p "$work"
    if ! build-fuzz/fuzz/fuzz_$t "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -max_len="${max_len[$t]:-16384}" \
        -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz_$t: finding, input saved as build-fuzz/findings/$t-*" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$log" || tail -n 3 "$log"
done
