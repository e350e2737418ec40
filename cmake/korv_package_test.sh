#!/usr/bin/env bash
# The Debian package of the build on its own: cpack -G DEB into a scratch
# folder whose path holds a dot, a blank and a non-ASCII letter, then
#  - the package names the run-time packages it needs: every shared library
#    an executable of the package is linked with comes from a package it
#    depends on (or from the package itself);
#  - when a program links Qt's GUI library, the package depends on Qt's
#    platform plugins too (loaded when a window opens, unseen by the linker);
#  - the commands under /usr/bin lead into the suite directory /usr/lib/korv,
#    and the bundled examples lie in /usr/share/korv/examples;
#  - the copyright and the user pages lie in /usr/share/doc/korv-suite, and
#    the desktop entries start their commands by their full paths.
# Exit 77 (skipped) without dpkg-deb, dpkg-query, readelf or ldd.
# Argument: the build directory.
set -uo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-query readelf ldd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
root=$(mktemp -d "${TMPDIR:-/tmp}/korv-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out="$root/k.v2 package/Pakkø"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out") >"$root/cpack.log" 2>&1 || { cat "$root/cpack.log"; fail "cpack -G DEB"; }
debs=("$out"/korv-suite_*.deb)
[ -f "${debs[0]}" ] || { cat "$root/cpack.log"; fail "no korv-suite_*.deb in $out"; }
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "$(basename "$deb") depends on no package"
# The package names of Depends, alternatives included, without versions.
mapfile -t wanted < <(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | grep -v '^$')
depends_on() {
  local w
  for w in "${wanted[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

tree="$root/tree"
dpkg-deb -x "$deb" "$tree" || fail "dpkg-deb -x"
[ -f "$tree/usr/lib/korv/korv_suite.txt" ] || fail "no suite directory /usr/lib/korv in the package"
[ -f "$tree/usr/share/korv/examples/lamno3/lamno3.pcr" ] || fail "no bundled examples in /usr/share/korv/examples"
[ -L "$tree/usr/bin/pv2k" ] && [ -x "$tree/usr/bin/pv2k" ] || fail "no command /usr/bin/pv2k leading into the suite"
[ -f "$tree/usr/share/doc/korv-suite/copyright" ] || fail "no /usr/share/doc/korv-suite/copyright in the package"
[ -f "$tree/usr/share/doc/korv-suite/user/pv2k.md" ] || fail "no user pages in /usr/share/doc/korv-suite/user"
entry="$tree/usr/share/applications/korv-densiview.desktop"
if [ -f "$entry" ]; then
  grep -qxF 'TryExec=/usr/bin/densiview' "$entry" && grep -qE '^Exec="/usr/bin/densiview"( |$)' "$entry" ||
    fail "the package's densiview entry does not start /usr/bin/densiview: $(grep -E '^(Try)?Exec=' "$entry")"
fi

# owner FILE: sets pkg to the installed package that holds FILE (merged
# /usr: /lib and /usr/lib are the same folder, a package may list either);
# each file is looked up once.
declare -A owners
owner() {
  local f=$1 g
  if [ -z "${owners[$f]+x}" ]; then
    owners[$f]=
    for g in "$f" "$(readlink -f "$f")" "/usr$f" "${f#/usr}"; do
      [ -n "$g" ] || continue
      owners[$f]=$(dpkg-query -S "$g" 2>/dev/null | sed -n '1s/[:,].*//p')
      [ -n "${owners[$f]}" ] && break
    done
  fi
  pkg=${owners[$f]}
  [ -n "$pkg" ]
}

# The names of the package's own files, for the libraries it brings itself.
declare -A packed
while IFS= read -r -d '' b; do packed[$b]=1; done < <(find "$tree" -printf '%f\0')

status=0
qt_gui=0
checked=0
# The candidates: files with a line that starts as an ELF header does, found
# by one grep over the tree (a process per file took most of a minute).
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  mapfile -t needed < <(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  [ ${#needed[@]} -gt 0 ] || continue
  checked=$((checked + 1))
  resolved=$(ldd "$f" 2>/dev/null)
  for lib in "${needed[@]}"; do
    [ "$lib" = libQt6Gui.so.6 ] && qt_gui=1
    [ -n "${packed[$lib]+x}" ] && continue
    # ldd: "NAME => PATH (address)", or "PATH (address)" for the loader.
    path=$(awk -v l="$lib" '$1 == l && $2 == "=>" {print $3; exit}
                            substr($1, length($1) - length(l)) == "/" l {print $1; exit}' <<<"$resolved")
    case "$path" in
      /*) ;;
      *) echo "FAIL: ${f#"$tree"} needs $lib, which is not installed here"; status=1; continue ;;
    esac
    owner "$path" || { echo "FAIL: ${f#"$tree"} needs $path, which no package holds"; status=1; continue; }
    depends_on "$pkg" || { echo "FAIL: ${f#"$tree"} needs $lib of $pkg; Depends: $depends"; status=1; }
  done
done < <(find "$tree" -type f -print0 | LC_ALL=C xargs -0 -r grep -lZ -a -m1 -P '^\x7fELF' --)
[ "$checked" -gt 0 ] || fail "no dynamically linked executable in the package"
if [ "$qt_gui" -eq 1 ] && ! depends_on qt6-qpa-plugins; then
  echo "FAIL: programs link Qt's GUI library but the package does not depend on qt6-qpa-plugins; Depends: $depends"
  status=1
fi
[ $status -eq 0 ] && echo "$(basename "$deb"): $checked executables, every library from the package's Depends: $depends"
exit $status
