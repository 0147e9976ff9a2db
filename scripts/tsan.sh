#!/usr/bin/env bash
# Builds the core tests (no windows: Qt itself is not built for ThreadSanitizer) with ThreadSanitizer
# into build-tsan/ and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-tsan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREVIA_SANITIZE=thread \
  -DOSTREVIA_GUI=OFF -DOSTREVIA_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan-suppressions.txt"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
