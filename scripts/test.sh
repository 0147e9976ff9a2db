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
tests=(ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
# No test may reach past this machine: where allowed (root), ctest runs in a network namespace of its
# own whose only interface is loopback, so that a stray lookup or connection fails instead of leaving.
if unshare -n sh -c 'ip link set lo up' 2>/dev/null; then
  (cd "$build" && unshare -n sh -c 'ip link set lo up && exec "$@"' sh "${tests[@]}")
else
  echo "test.sh: unshare -n is not permitted here (not root?): ctest runs with this machine's network" >&2
  (cd "$build" && "${tests[@]}")
fi
if [ "${OSTREVIA_QUICK:-0}" != 1 ]; then
  "$top/scripts/sanitize.sh"
  "$top/scripts/tsan.sh"
  "$top/scripts/fuzz.sh" 20
fi
