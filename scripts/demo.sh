#!/usr/bin/env bash
# Sets everything up and runs the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "$top/build/bin/ostrevia" "$@"
