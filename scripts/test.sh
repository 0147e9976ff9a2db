#!/usr/bin/env bash
# Sets everything up and runs every test: the unit, link and window tests (ctest), then the tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, the core tests built with ThreadSanitizer, and a
# short pass of every fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$top/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
if [ "${OSTREVIA_QUICK:-0}" != 1 ]; then
  "$top/scripts/sanitize.sh"
  "$top/scripts/tsan.sh"
  "$top/scripts/fuzz.sh" 20
fi
