#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for the given seconds (default 60).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/install-deps.sh"
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREVIA_GUI=OFF -DOSTREVIA_TESTS=OFF -DOSTREVIA_BENCH=OFF -DOSTREVIA_FUZZ=ON \
  -DOSTREVIA_SANITIZE=address,undefined,fuzzer-no-link >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# Every sanitizer report is a finding that ends the run (the build makes them fatal as well).
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1
shopt -s nullglob
for fuzzer in "$build"/bin/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=("$top/fuzz/seeds/$name")
  [ -d "${seeds[0]}" ] || seeds=()
  echo "fuzzing $name for $seconds s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"$build/$name.log" \
    || { tail -n 40 "$build/$name.log"; exit 1; }
done
echo "fuzz: no finding"
