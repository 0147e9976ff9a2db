#!/usr/bin/env bash
# Sets everything up and runs the program against a simulated demo network: a data logger, a remote
# I/O module and a controller on a simulated serial line, with settings of their own (build/demo/),
# so the user's own settings are left alone. Closing the program stops the simulator. Only the programs
# it runs are built (with the device drivers the program loads).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OSTREVIA_BUILD_DIR:-$top/build}
OSTREVIA_TARGETS="ostrevia ostrevia-sim ostrevia-demo-setup" "$top/scripts/build.sh"
bin="$build/bin"
demo="$build/demo"
mkdir -p "$demo/config"
export OSTREVIA_CONFIG_DIR="$demo/config"
link="$demo/ttyDEMO"

"$bin/ostrevia-sim" --link "$link" --device 1:Murlentrack --device 2:Vextrano --device 3:K740 \
  --baud 19200 --pace >"$demo/sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "the simulator did not start:"; cat "$demo/sim.log"; exit 1; }

"$bin/ostrevia-demo-setup" --link "$link" --com 9 --baud 19200 \
  --row "1:Murlentrack:Registrador Câmara Fria" --row "2:Vextrano:IO Linha 1" --row "3:K740:Forno 1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start the program under a desktop session, or use xvfb-run." >&2
fi
"$bin/ostrevia" "$@"
