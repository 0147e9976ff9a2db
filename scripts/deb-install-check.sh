#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root made here with debootstrap, runs the installed
# ostrevia-cli there, then removes the package again. Runs as root (debootstrap and chroot need it) and
# needs a Debian mirror; it takes minutes, so it is not part of scripts/test.sh.
#   scripts/deb-install-check.sh [PACKAGE.deb]   (default: the newest build-deb/ostrevia_*.deb)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "deb-install-check.sh: run as root" >&2; exit 2; }
deb=${1:-$(ls -t "$top"/build-deb/ostrevia_*.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "deb-install-check.sh: no package; run scripts/package.sh first" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y --no-install-recommends debootstrap
mirror=${OSTREVIA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /tmp/ostrevia-root.XXXXXX)
cleanup() {
  for m in proc dev; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
  rm -f "$root.log"
}
trap cleanup EXIT
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || {
  tail -n 20 "$root.log" >&2
  exit 1
}
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/ostrevia.deb"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
# dpkg -i first, as a user would; apt then brings in the dependencies the package declares.
in_root dpkg -i /tmp/ostrevia.deb || true
in_root apt-get install -y -f --no-install-recommends
in_root dpkg -s ostrevia | grep -q '^Status: install ok installed'
in_root ostrevia-cli --version
in_root ostrevia-cli devices
in_root ostrevia --version
in_root man -P cat ostrevia-cli >/dev/null 2>&1 || true
in_root dpkg --purge ostrevia
if in_root sh -c 'ls /usr/bin/ostrevia* /usr/lib/ostrevia 2>/dev/null' | grep -q .; then
  echo "deb-install-check.sh: files left after removal" >&2
  exit 1
fi
echo "deb-install-check.sh: installed, ran and removed $(basename "$deb") in a clean Debian 12 root"
