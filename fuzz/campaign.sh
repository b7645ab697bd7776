#!/bin/bash
# Runs every fuzz target of a fuzz build for a fixed time, several at once, each from its seeds in
# fuzz/corpus/<target>/ (when there are any), and sums up executions, coverage and findings.
#
#   fuzz/campaign.sh <fuzz build folder> [seconds per target, 600] [targets at once, nproc]
#
# Work corpora, logs and findings go to <build>/fuzz-campaign/{corpus,logs,findings}/<target>/. The
# script ends with 1 when any target left a finding (crash, timeout, leak or out-of-memory input).
set -euo pipefail

build=${1:?usage: fuzz/campaign.sh <fuzz build folder> [seconds] [jobs]}
seconds=${2:-600}
jobs=${3:-$(nproc)}
seeds_root=$(cd "$(dirname "$0")" && pwd)/corpus
work=$build/fuzz-campaign
mkdir -p "$work"

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $build/fuzz (configure with -DVELM_FUZZ=ON and clang)" >&2
    exit 2
fi

run_one() {
    local target=$1
    local corpus=$work/corpus/$target findings=$work/findings/$target/ log=$work/logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    local seeds=()
    [ -d "$seeds_root/$target" ] && seeds=("$seeds_root/$target")
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings" "$corpus" "${seeds[@]}" >"$log" 2>&1 || true
}
export -f run_one
export build work seeds_root seconds
# GLib's slice caches would keep a leaked GObject reachable: the leak checker sees it only with plain malloc.
export G_SLICE=always-malloc

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

status=0
printf '%-26s %14s %8s %9s\n' target executions coverage findings
for target in "${targets[@]}"; do
    log=$work/logs/$target.log
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
    found=$(find "$work/findings/$target" -type f | wc -l)
    printf '%-26s %14s %8s %9s\n' "$target" "${runs:-?}" "${cov:-?}" "$found"
    [ "$found" -eq 0 ] || status=1
done
exit $status
