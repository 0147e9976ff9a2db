#!/usr/bin/env bash
# Our Modbus master against libmodbus's, both reading the paced simulated network at 9600, 19200 and
# 115200 baud, with and without echo; prints the table of wall time over line time.
# Usage: bench/link/run.sh [BUILD_DIR] [link_bench options: --quick, --reps N, --baud B ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
shift || true
exec "${OSTREVIA_BIN_DIR:-$build/bin}/link_bench" "$@"
