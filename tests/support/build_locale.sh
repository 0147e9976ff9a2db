#!/usr/bin/env bash
# Builds one locale (e.g. pt_BR.UTF-8) into FOLDER with localedef, for the tests that run under it with
# LOCPATH=FOLDER: no system locale is needed, nor root. The locale must give the decimal separator
# expected, or the runs under it would test nothing. Without localedef's sources a developer's machine
# skips (77); under CI=true that is a broken install and fails.
set -uo pipefail
if [ $# -ne 4 ]; then
  echo "usage: build_locale.sh FOLDER LANGUAGE CHARSET DECIMAL-POINT" >&2
  exit 2
fi
folder=$1 language=$2 charset=$3 point=$4
name="$language.$charset"
missing() {
  echo "build_locale.sh: $1" >&2
  if [ "${CI:-}" = true ] || [ "${CI:-}" = 1 ]; then exit 1; fi
  exit 77
}
command -v localedef >/dev/null || missing "localedef is not installed (Debian package locales)"
mkdir -p "$folder" || exit 1
rm -rf "${folder:?}/$name"
localedef -i "$language" -f "$charset" "$folder/$name" || missing "localedef cannot build $name"
got=$(LOCPATH="$folder" LC_ALL="$name" locale decimal_point 2>&1)
if [ "$got" != "$point" ]; then
  echo "build_locale.sh: $name built into $folder gives the decimal point \"$got\", not \"$point\"" >&2
  exit 1
fi
