#!/usr/bin/env bash
# The desktop entries the build writes pass desktop-file-validate.  Exit 77
# (skipped) when it is not installed.  Argument: the folder of the entries.
set -uo pipefail
if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "desktop-file-validate is not installed (Debian: desktop-file-utils): skipped"
  exit 77
fi
shopt -s nullglob
entries=("$1"/korv-*.desktop)
[ ${#entries[@]} -gt 0 ] || { echo "FAIL: no desktop entries in $1"; exit 1; }
status=0
for e in "${entries[@]}"; do
  out=$(desktop-file-validate "$e" 2>&1)
  if [ $? -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL: $e"
    echo "$out"
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#entries[@]} desktop entries valid"
exit $status
