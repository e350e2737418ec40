#!/usr/bin/env bash
# The installed suite on its own: installs the build into a fresh prefix
# whose path holds a dot, a blank and a non-ASCII letter, then runs programs
# from PREFIX/bin in a scratch folder with a clean environment (no PRAVELIN,
# PATH without the build tree): pv2k refines the bundled LaMnO3 example,
# layerfault simulates the graphite template with the suite's scattering
# table, and densiview plays a session on its recording backend (its
# resources and fourier beside it in the suite), each on the examples the
# install lays out in PREFIX/share/korv/examples.
# Arguments: the build directory and the source directory.
set -uo pipefail
build=$1
src=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/korv-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix="$root/opt/k.v2 suite/Kørv"
fail() { echo "FAIL: $*"; exit 1; }

# A prefix inside the build tree is refused before anything is written.
inside="$build/k.v2 inside/Kørv"
if cmake --install "$build" --prefix "$inside" >"$root/inside.log" 2>&1; then
  rm -rf "$build/k.v2 inside"
  fail "cmake --install into $inside, inside the build tree, went through"
fi
grep -q 'The install prefix' "$root/inside.log" || { cat "$root/inside.log"; fail "no reason given for refusing $inside"; }
[ ! -e "$inside" ] || { rm -rf "$build/k.v2 inside"; fail "the refused install wrote $inside"; }

cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 || { cat "$root/install.log"; fail "cmake --install"; }

suite="$prefix/lib/korv"
ex="$prefix/share/korv/examples"
for f in lamno3/lamno3.pcr lamno3/LaMnO3_50k.gsas lamno3/BT1_Cu311.inst graphite_layers/graphite.cif \
         densiview/nacl.inp densiview/nacl.fou; do
  cmp -s "$src/examples/$f" "$ex/$f" || fail "the install lacks the example $f in $ex"
done
[ -f "$suite/korv_suite.txt" ] || fail "no marker file in $suite"
[ -f "$suite/Docs/magnetic_data.txt" ] || fail "no Docs/magnetic_data.txt in $suite"
[ -d "$suite/Html" ] || fail "no Html in $suite"
for p in pv2k layerfault densiview fourier; do
  [ -x "$prefix/bin/$p" ] || fail "no command $prefix/bin/$p"
  link=$(readlink "$prefix/bin/$p")
  [ "$link" = "../lib/korv/$p" ] || fail "bin/$p links to $link, not relative into the suite"
done
# Nothing installed points into the build or the source tree.
while IFS= read -r -d '' l; do
  case "$(readlink "$l")" in /*) fail "absolute link $l -> $(readlink "$l")" ;; esac
  [ -e "$l" ] || fail "dangling link $l"
done < <(find "$prefix" -type l -print0)

# A desktop entry and an icon for each windowed program.
entries=("$prefix"/share/applications/korv-*.desktop)
[ -f "${entries[0]}" ] || fail "no desktop entries in $prefix/share/applications"
for e in "${entries[@]}"; do
  icon=$(sed -n 's/^Icon=//p' "$e")
  tryexec=$(sed -n 's/^TryExec=//p' "$e")
  ls "$prefix"/share/icons/hicolor/*/apps/"$icon.png" >/dev/null 2>&1 || fail "no icon $icon of $e"
  # The command by its full path (a desktop's PATH may not hold PREFIX/bin),
  # quoted in Exec since the prefix holds a blank.
  case "$tryexec" in "$prefix/bin/"*) ;; *) fail "$e: TryExec=$tryexec is not a command of $prefix/bin" ;; esac
  [ -x "$tryexec" ] || fail "$e starts $tryexec, which is not there"
  grep -qxF "Exec=\"$tryexec\"" "$e" || grep -qF "Exec=\"$tryexec\" " "$e" ||
    fail "$e: its Exec line does not start the quoted $tryexec: $(grep '^Exec=' "$e")"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$e" 2>&1) && [ -z "$out" ] || fail "$e does not validate: $out"
  fi
done
# The documents: the copyright and the user pages with their pictures.
doc="$prefix/share/doc/korv-suite"
[ -f "$doc/copyright" ] || fail "no $doc/copyright"
for f in README.md pv2k.md control-file.md; do
  cmp -s "$src/docs/user/$f" "$doc/user/$f" || fail "the install lacks the user page $f in $doc/user"
done
ls "$doc"/user/images/*.png >/dev/null 2>&1 || fail "no pictures of the user pages in $doc/user/images"
[ -f "$prefix/share/applications/korv-densiview.desktop" ] || fail "no desktop entry of densiview"

# A clean environment: no PRAVELIN, no DISPLAY, PATH of the system only.
run() { env -i HOME="$root/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
mkdir -p "$root/home"

work="$root/work dir.x/Lä"
mkdir -p "$work"
cp "$ex"/lamno3/lamno3.pcr "$ex"/lamno3/LaMnO3_50k.gsas "$ex"/lamno3/BT1_Cu311.inst "$work"/
(cd "$work" && run "$prefix/bin/pv2k" lamno3 LaMnO3_50k.gsas </dev/null >console.log 2>&1) ||
  { tail -n 20 "$work/console.log"; fail "installed pv2k on examples/lamno3"; }
grep -q 'Bragg R-factor' "$work/lamno3.out" || fail "no Bragg R-factor in lamno3.out"
[ -s "$work/lamno3.prf" ] || fail "no lamno3.prf"
echo "pv2k: $(grep -E 'Bragg R-factor' "$work/lamno3.out" | head -n 1 | sed 's/^ *//')"

# layerfault finds the scattering table only in the suite directory.
lf="$root/layers"
mkdir -p "$lf"
cp "$ex"/graphite_layers/graphite.cif "$lf"/
(cd "$lf" && run "$prefix/bin/layerfault" graphite.cif 2 0.5 </dev/null >template.log 2>&1) ||
  { tail -n 20 "$lf/template.log"; fail "installed layerfault writing the template"; }
(cd "$lf" && run "$prefix/bin/layerfault" graphite.flts </dev/null >run.log 2>&1) ||
  { tail -n 20 "$lf/run.log"; fail "installed layerfault on graphite.flts"; }
grep -q 'LAYERFAULT ended normally' "$lf/run.log" || { cat "$lf/run.log"; fail "layerfault did not end normally"; }
# PRAVELIN still overrides: a suite directory without the table fails.
mkdir -p "$root/empty suite"
(cd "$lf" && run PRAVELIN="$root/empty suite" "$prefix/bin/layerfault" graphite.flts </dev/null >override.log 2>&1) &&
  fail "layerfault ran with PRAVELIN naming a folder without data.sfc"
grep -q 'data.sfc cannot be opened' "$lf/override.log" || { cat "$lf/override.log"; fail "layerfault with PRAVELIN set"; }

# densiview on its recording backend: its resources beside it, fourier run
# from beside it, the section written as text.
dv="$root/maps"
mkdir -p "$dv"
cp "$ex"/densiview/nacl.inp "$ex"/densiview/nacl.fou "$dv"/
printf 'menu 40043\nfile layer.asc\nmenu 40024\n' >"$dv/session.txt"
(cd "$dv" && run "$prefix/bin/densiview" --record session.txt session.log nacl.inp </dev/null >console.log 2>&1) ||
  { cat "$dv/console.log" "$dv/session.log"; fail "installed densiview --record"; }
awk 'NR > 2 && $1 == 0.5 && $2 == 0 && $3 == 523.594 {found = 1} END {exit !found}' "$dv/layer.asc" ||
  { head -5 "$dv/layer.asc"; fail "densiview's section lacks 523.594 at 1/2 0 0"; }
echo "densiview: the section at 1/2 0 0 is $(awk 'NR > 2 && $1 == 0.5 && $2 == 0 {print $3; exit}' "$dv/layer.asc")"
# A page's worked example as written, from the install: S the suite
# directory, EX the installed examples, no build tree.
page="$prefix/share/doc/korv-suite/user/spinlore.md"
example=$(awk '/^```sh$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$page")
[ -n "$example" ] || fail "no worked example in $page"
sp="$root/page spinlore.d"
mkdir -p "$sp"
(cd "$sp" && run S="$suite" EX="$ex" bash -c "set -e; $example" </dev/null >screen.log 2>&1) ||
  { cat "$sp/screen.log"; fail "the worked example of spinlore.md from the install"; }
grep -q "BNS:62.448" "$sp/screen.log" || { cat "$sp/screen.log"; fail "spinlore.md's example from the install: no BNS:62.448"; }
echo "spinlore.md: $(grep -m1 -o 'BNS:62.448 *[^ ]*' "$sp/screen.log")"

echo "installed suite in $suite runs"
