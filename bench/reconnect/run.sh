#!/usr/bin/env bash
# The time from a lost port's return (a gateway listening again on loopback, a simulated adapter plugged
# in again) to the first read that succeeds, with reads coming every few milliseconds as a fast poll
# would send them; printed beside the retry period and beside an ordinary opening measured in the same run.
# Usage: bench/reconnect/run.sh [BUILD_DIR] [--rounds N]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
shift || true
exec "${OSTREVIA_BIN_DIR:-$build/bin}/reconnect_bench" "$@"
