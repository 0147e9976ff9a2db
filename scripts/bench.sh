#!/usr/bin/env bash
# Builds (scripts/build.sh) and runs the benchmarks of bench/: a folder's run.sh when it has one, else its
# benchmark program <folder>_bench. Each prints its own table, side by side with its peer.
# Usage: scripts/bench.sh [NAME...]   (NAME: a folder of bench/; all of them by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OSTREVIA_BUILD_DIR:-$top/build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$top/scripts/build.sh" >"$log" 2>&1 || { cat "$log"; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$top"/bench/*/; do
    names+=("$(basename "$dir")")
  done
fi

status=0
for name in "${names[@]}"; do
  dir=$top/bench/$name
  echo "== bench/$name"
  if [ -x "$dir/run.sh" ]; then
    "$dir/run.sh" "$build" || status=1
  elif [ -x "$build/bin/${name}_bench" ]; then
    "$build/bin/${name}_bench" || status=1
  else
    echo "bench/$name: no run.sh and no program ${name}_bench in $build/bin" >&2
    status=1
  fi
  echo
done
exit $status
