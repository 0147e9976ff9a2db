#!/usr/bin/env bash
# Sets everything up and runs every test: the unit, link and window tests (ctest), then the tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, the core tests built with ThreadSanitizer, and a
# short pass of every fuzz target.
set -euo pipefail
# The tests run in the folder just built (build/, or $OSTREVIA_BUILD_DIR), never in another, older one.
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OSTREVIA_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
if [ "${OSTREVIA_QUICK:-0}" != 1 ]; then
  "$top/scripts/sanitize.sh"
  "$top/scripts/tsan.sh"
  "$top/scripts/fuzz.sh" 20
fi
