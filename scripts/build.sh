#!/usr/bin/env bash
# Installs the dependencies, then configures and builds into build/ (or $OSTREVIA_BUILD_DIR): everything,
# or only the targets $OSTREVIA_TARGETS names (blank-separated) and what they need.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build=${OSTREVIA_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
read -ra targets <<<"${OSTREVIA_TARGETS:-}"
cmake --build "$build" --parallel "$(nproc)" ${targets[@]+--target "${targets[@]}"}
