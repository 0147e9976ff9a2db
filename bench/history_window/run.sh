#!/usr/bin/env bash
# A history chart window opened on a current-format file of 1,000,000 samples x 8 pens up to its first
# painted chart, against the floor of the same run (our reader and a bare QCustomPlot given the same
# arrays, painted once), each in its own process, taken in turns: medians of the open time and the
# peak memory with their ratios, and the cursor read-out and the zoom step at that size.
# Usage: bench/history_window/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
bin=${OSTREVIA_BIN_DIR:-$build/bin}
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrevia-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$bin/history_read_bench" --write-history "$work/bancada.hst" 1000000

for ((i = 0; i < runs; i++)); do
  "$bin/history_window_bench" ours "$work/bancada.hst" | sed 's/^/ours /' >>"$work/results"
  "$bin/history_window_bench" floor "$work/bancada.hst" | sed 's/^/floor /' >>"$work/results"
done

median() {  # who name
  awk -v w="$1" -v n="$2" '$1 == w && $2 == n {print $3}' "$work/results" | sort -g |
    awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; print m}'
}
awk -v oo="$(median ours open_ms)" -v fo="$(median floor open_ms)" \
    -v om="$(median ours peak_kib)" -v fm="$(median floor peak_kib)" \
    -v cu="$(median ours cursor_us)" -v oz="$(median ours zoom_ms)" -v fz="$(median floor bare_zoom_ms)" -v n="$runs" 'BEGIN {
  printf "history window, 1,000,000 samples x 8 pens (median of %d)\n", n
  printf "  open to first paint   ours %7.1f ms   floor %7.1f ms   ratio %.2f   (goal 1.3)\n", oo, fo, oo / fo
  printf "  peak memory           ours %7.1f MiB  floor %7.1f MiB  ratio %.2f   (goal 1.2)\n", om / 1024, fm / 1024, om / fm
  printf "  cursor read-out       %7.3f ms per move   (goal 1 ms)\n", cu / 1000
  printf "  zoom step + repaint   ours %7.2f ms   bare plot %7.2f ms   ratio %.2f   (goal 30 ms)\n", oz, fz, oz / fz
}'
