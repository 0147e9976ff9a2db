#!/usr/bin/env bash
# Our Modbus TCP master against libmodbus's client, both reading one libmodbus server on loopback, for
# 1, 10 and 125 words; prints the median time of a transaction and their ratio.
# Usage: bench/network_link/run.sh [BUILD_DIR] [--reps N]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
shift || true
exec "${OSTREVIA_BIN_DIR:-$build/bin}/network_link_bench" "$@"
