#!/usr/bin/env bash
# Soak campaign of the master against ostrevia-sim: a matrix of fault modes, each run on its own simulator,
# counting the values ostrevia-cli reports good (status 0) and those of them the device never sent for
# that request. Exits 0 only when no run has a wrong value and every run's status-0 share reaches
# 0.9 x (1 - fault rate), so that failing everything cannot pass.
#
#   scripts/soak.sh MINUTES [--cli PATH] [--sim PATH] [--jobs N] [--only TEXT] [--keep]
#
# Not part of the test command. Loopback only: pseudo-terminals in a temporary folder, settings in there too.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
helper=$top/scripts/soak_check.py
python=/usr/bin/python3

usage() {
  cat <<EOF
usage: scripts/soak.sh MINUTES [--cli PATH] [--sim PATH] [--jobs N] [--only TEXT] [--keep]
  MINUTES      wall time the campaign is given, shared among its runs (a decimal number)
  --cli PATH   the ostrevia-cli to soak (default build/bin/ostrevia-cli)
  --sim PATH   the ostrevia-sim to run (default build/bin/ostrevia-sim)
  --jobs N     runs side by side, 1..6 (default 4), each a simulator and one CLI at a time
  --only TEXT  only the runs whose names contain TEXT
  --keep       keep the work folder (logs, history files); it is kept anyway when the soak fails
Exit status: 0 passed, 1 a wrong value, a share below its floor, a hung or crashed call or a run that could
not be made; 2 a wrong command line or a missing program.
EOF
}

die() { echo "soak.sh: $*" >&2; exit 2; }

[ $# -ge 1 ] || { usage >&2; exit 2; }
case $1 in -h|--help) usage; exit 0 ;; esac
minutes=$1; shift
[[ $minutes =~ ^[0-9]*\.?[0-9]+$ ]] && awk "BEGIN{exit !($minutes > 0)}" ||
  die "MINUTES must be a number above 0, not \"$minutes\""
cli=$top/build/bin/ostrevia-cli
sim=$top/build/bin/ostrevia-sim
jobs=4
only=""
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --cli) [ $# -ge 2 ] || die "--cli needs a path"; cli=$2; shift 2 ;;
    --sim) [ $# -ge 2 ] || die "--sim needs a path"; sim=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] && [[ $2 =~ ^[1-6]$ ]] || die "--jobs needs 1..6"; jobs=$2; shift 2 ;;
    --only) [ $# -ge 2 ] || die "--only needs a text"; only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) die "unknown argument \"$1\" (see --help)" ;;
  esac
done

[ -x "$python" ] || die "$python is missing (the Debian package python3)"
[ -f "$helper" ] || die "$helper is missing"
[ -x "$cli" ] || die "no ostrevia-cli at $cli: build it (./scripts/build.sh) or name one with --cli PATH"
[ -x "$sim" ] || die "no ostrevia-sim at $sim: build it (./scripts/build.sh) or name one with --sim PATH"
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
sim=$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")
for type in K740 Vextrano Murlentrack; do
  [ -f "$(dirname "$cli")/drivers/$type.so" ] ||
    die "the $type driver is missing beside the CLI ($(dirname "$cli")/drivers/$type.so): build the drivers too"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrevia-soak.XXXXXX") || die "cannot make a temporary folder"
helper_pid=""
rc=1
cleanup() {
  trap - EXIT INT TERM HUP
  # The helper leads its own process group: every simulator and CLI it started is in it.
  if [ -n "$helper_pid" ]; then
    if kill -0 -- "-$helper_pid" 2>/dev/null; then
      kill -TERM -- "-$helper_pid" 2>/dev/null
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 -- "-$helper_pid" 2>/dev/null || break
        sleep 0.2
      done
      kill -KILL -- "-$helper_pid" 2>/dev/null
    else
      kill -TERM "$helper_pid" 2>/dev/null
    fi
    wait "$helper_pid" 2>/dev/null
  fi
  if [ "$keep" = 1 ] || [ "$rc" != 0 ]; then
    echo "soak.sh: the work folder is kept: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'rc=130; exit 130' INT
trap 'rc=143; exit 143' TERM
trap 'rc=129; exit 129' HUP

setsid "$python" "$helper" "$minutes" --cli "$cli" --sim "$sim" --work "$work" --jobs "$jobs" --only "$only" &
helper_pid=$!
wait "$helper_pid"
rc=$?
exit "$rc"
