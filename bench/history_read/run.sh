#!/usr/bin/env bash
# The history benchmarks (history_read_bench: reading beside numpy and the floor, the report), then the
# whole text export as a user runs it: `ostrevia-cli export` of a 1,000,000-sample file, against the
# floor of any exporter, `dd` writing the same report bytes to a new file and flushing it to the disk.
# Runs are taken in turns; medians, MB/s and the ratio are printed.
# Usage: bench/history_read/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-7}
bin=${OSTREVIA_BIN_DIR:-$build/bin}  # set by scripts/bench.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrevia-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/history_read_bench"

"$bin/history_read_bench" --write-history "$work/bancada.hst" 1000000
"$bin/ostrevia-cli" export "$work/bancada.hst" "$work/out.txt"
cp "$work/out.txt" "$work/report.txt"  # the bytes the peer writes, and what every run must write again
size=$(stat -c %s "$work/report.txt")

bench=bench/history_read
source "$top/bench/timing.sh"

ours=() peer=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(run_ms "$bin/ostrevia-cli" export "$work/bancada.hst" "$work/out.txt")")
  peer+=("$(run_ms dd if="$work/report.txt" of="$work/copy.txt" bs=1M conv=fsync status=none)")
done
awk -v a="$(median_ms "${ours[@]}")" -v b="$(median_ms "${peer[@]}")" -v s="$size" -v n="$runs" 'BEGIN {
  printf "text export, whole process   ostrevia-cli export %7.1f ms (%4.0f MB/s)   dd of the report, flushed %7.1f ms (%4.0f MB/s)   ratio %.2f   (median of %d)\n",
    a, s / a / 1000, b, s / b / 1000, a / b, n }'
cmp -s "$work/out.txt" "$work/report.txt" || { echo "bench/history_read: the export changed between runs" >&2; exit 1; }
