#!/usr/bin/env bash
# Prints the disk space of the build trees (build/ or $OSTREVIA_BUILD_DIR, build-asan/, build-tsan/,
# build-fuzz/: those that exist), their total, and that of the demo's build, in MB as du counts them.
# The demo's build is made in a scratch folder, as scripts/demo.sh builds it (only the programs it runs),
# measured and removed; --demo DIR measures DIR instead, --no-demo leaves it out.
# Usage: scripts/build-sizes.sh [--demo DIR | --no-demo]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
demo_dir=""
measure_demo=1
while [ $# -gt 0 ]; do
  case $1 in
    --demo) demo_dir=${2:?--demo needs a folder}; shift 2 ;;
    --no-demo) measure_demo=0; shift ;;
    *) echo "usage: scripts/build-sizes.sh [--demo DIR | --no-demo]" >&2; exit 2 ;;
  esac
done

megabytes() { du -s --block-size=1M "$1" | cut -f1; }

total=0
for tree in "${OSTREVIA_BUILD_DIR:-$top/build}" "$top/build-asan" "$top/build-tsan" "$top/build-fuzz"; do
  [ -d "$tree" ] || continue
  size=$(megabytes "$tree")
  total=$((total + size))
  printf '%-40s %6d MB\n' "$tree" "$size"
done
printf '%-40s %6d MB\n' "total" "$total"

[ "$measure_demo" = 1 ] || exit 0
if [ -z "$demo_dir" ]; then
  demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/ostrevia-demo-build.XXXXXX")
  trap 'rm -rf "$demo_dir"' EXIT
  # The same build as scripts/demo.sh makes.
  log="$demo_dir.log"
  OSTREVIA_BUILD_DIR=$demo_dir OSTREVIA_TARGETS="ostrevia ostrevia-sim ostrevia-demo-setup" \
    "$top/scripts/build.sh" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
  rm -f "$log"
fi
[ -d "$demo_dir" ] || { echo "scripts/build-sizes.sh: no folder $demo_dir" >&2; exit 1; }
printf '%-40s %6d MB\n' "demo build" "$(megabytes "$demo_dir")"
