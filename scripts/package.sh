#!/usr/bin/env bash
# Builds the Debian package of the programs into build-deb/ (or $OSTREVIA_PACKAGE_DIR): a release build
# without tests and benchmarks, then CPack, then lintian on the .deb. Prints the package's path last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build=${OSTREVIA_PACKAGE_DIR:-$top/build-deb}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREVIA_TESTS=OFF -DOSTREVIA_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/ostrevia_*.deb | head -n 1)
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error --suppress-tags-from-file "$top/packaging/lintian-suppressed" "$deb" >&2 || {
  echo "package.sh: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
