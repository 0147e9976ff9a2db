#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (skipped when all are present).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg run holding the lock (an unattended upgrade, a second install) is waited for,
# up to ten minutes, instead of failing at once.
lock=(-o DPkg::Lock::Timeout=600)
# apt-get update does not wait for the package lists' lock: it is tried again while another run holds it.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((waited = 0; ; waited += 5)); do
  status=0
  $SUDO apt-get "${lock[@]}" update 2>"$log" || status=$?
  cat "$log" >&2
  [ $status -eq 0 ] && break
  if ! grep -q 'Could not get lock' "$log" || [ $waited -ge 600 ]; then exit $status; fi
  echo "install-deps: another apt run holds the lock; waiting" >&2
  sleep 5
done
$SUDO apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
