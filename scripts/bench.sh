#!/usr/bin/env bash
# Builds and runs the benchmarks of bench/: a folder's run.sh when it has one, else its benchmark
# program <folder>_bench. Each prints its own table, side by side with its peer.
# The build folder is build/ or $OSTREVIA_BUILD_DIR. The benchmarks are built only on request, so the
# folder is configured with OSTREVIA_BENCH=ON (which it keeps); one that was configured already keeps
# its generator and other options ($OSTREVIA_CONFIG picks the configuration of a multi-configuration
# generator, RelWithDebInfo by default); a new one is set up by scripts/build.sh.
# Usage: scripts/bench.sh [NAME...]   (NAME: a folder of bench/; all of them by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${OSTREVIA_BUILD_DIR:-$top/build}")
config=${OSTREVIA_CONFIG:-RelWithDebInfo}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -f "$build/CMakeCache.txt" ]; then
  if ! grep -q '^OSTREVIA_BENCH:BOOL=ON$' "$build/CMakeCache.txt"; then
    cmake -S "$top" -B "$build" -DOSTREVIA_BENCH=ON >"$log" 2>&1 || { cat "$log"; exit 1; }
  fi
  cmake --build "$build" --parallel "$(nproc)" --config "$config" >"$log" 2>&1 || { cat "$log"; exit 1; }
else
  OSTREVIA_BUILD_DIR=$build "$top/scripts/build.sh" -DOSTREVIA_BENCH=ON >"$log" 2>&1 || { cat "$log"; exit 1; }
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The programs are in bin/, or in bin/<configuration>/ under a multi-configuration generator; the
# run.sh scripts take them from OSTREVIA_BIN_DIR.
bin=$build/bin
[ -x "$bin/ostrevia-cli" ] || bin=$build/bin/$config
if [ ! -x "$bin/ostrevia-cli" ]; then
  echo "scripts/bench.sh: no ostrevia-cli in $build/bin or $build/bin/$config" >&2
  exit 1
fi
export OSTREVIA_BIN_DIR=$bin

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
  elif [ -x "$bin/${name}_bench" ]; then
    "$bin/${name}_bench" || status=1
  else
    echo "bench/$name: no run.sh and no program ${name}_bench in $bin" >&2
    status=1
  fi
  echo
done
exit $status
