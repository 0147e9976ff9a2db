#!/usr/bin/env bash
# Whole-process start-up: the program, started until its main window is first painted and then ended
# (OSTREVIA_QUIT_AFTER_SHOW=1), against the bare frame window startup_peer; N runs each, taken in turns so
# that the machine's load falls on both alike, medians compared. Offscreen and, when Xvfb is there, on a
# real X server of its own (a free display number). Also runs the in-process benchmark. A run that ends
# with an error is no start: the benchmark stops and says so.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-20}
bin=${OSTREVIA_BIN_DIR:-$build/bin}  # set by scripts/bench.sh
config=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$config"
}
trap cleanup EXIT
export OSTREVIA_CONFIG_DIR=$config OSTREVIA_QUIT_AFTER_SHOW=1

bench=bench/startup work=$config
source "$top/bench/timing.sh"

run_pair() {  # label: the program and the peer in turns, $runs times each
  local label=$1 program=() peer=() i
  for ((i = 0; i < runs; i++)); do
    program+=("$(run_ms "$bin/ostrevia")") || return 1
    peer+=("$(run_ms "$bin/startup_peer")") || return 1
  done
  awk -v l="$label" -v a="$(median_ms "${program[@]}")" -v b="$(median_ms "${peer[@]}")" -v n="$runs" \
    'BEGIN {printf "%-10s ostrevia %7.1f ms   bare frame window %7.1f ms   ratio %.2f   (median of %d)\n", l, a, b, a / b, n}'
}

QT_QPA_PLATFORM=offscreen run_pair offscreen
if command -v Xvfb >/dev/null; then
  # One X server for all runs, so that its own start is not counted; it picks a free display number
  # and writes it to the file.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$config/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$config/display" ] && break
    sleep 0.05
  done
  if [ -s "$config/display" ]; then
    DISPLAY=:$(head -n1 "$config/display") QT_QPA_PLATFORM=xcb run_pair Xvfb
  else
    echo "bench/startup: Xvfb gave no display; the X server runs are left out" >&2
  fi
fi
"$bin/startup_bench" 2>&1 | grep -v propagateSizeHints
