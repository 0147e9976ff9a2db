#!/usr/bin/env bash
# Whole-process start-up: the program, started until its main window is first painted and then ended
# (OSTREVIA_QUIT_AFTER_SHOW=1), against the bare frame window startup_peer; median of N runs each,
# offscreen and, when Xvfb is there, on a real X server. Also runs the in-process benchmark.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-20}
bin=$build/bin
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export OSTREVIA_CONFIG_DIR=$config OSTREVIA_QUIT_AFTER_SHOW=1

median_ms() {  # command...: prints the median wall time of $runs runs in ms
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m/1000}'
}

run_pair() {  # label, runner prefix...
  local label=$1
  shift
  local program peer
  program=$(median_ms "$@" "$bin/ostrevia")
  peer=$(median_ms "$@" "$bin/startup_peer")
  awk -v l="$label" -v a="$program" -v b="$peer" -v n="$runs" \
    'BEGIN {printf "%-10s ostrevia %7.1f ms   bare frame window %7.1f ms   ratio %.2f   (median of %d)\n", l, a, b, a / b, n}'
}

QT_QPA_PLATFORM=offscreen run_pair offscreen env
if command -v Xvfb >/dev/null; then
  # One X server for all runs, so that its own start is not counted.
  Xvfb :197 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$config"' EXIT
  sleep 1
  DISPLAY=:197 QT_QPA_PLATFORM=xcb run_pair Xvfb env
fi
"$bin/startup_bench" 2>&1 | grep -v propagateSizeHints
