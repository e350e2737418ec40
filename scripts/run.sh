#!/usr/bin/env bash
# Set-up, then build the console refinement program pv2k (and only that
# target) and refine the bundled example: LaMnO3 at 50 K, neutron powder
# pattern and instrument file in examples/lamno3 with the control file
# lamno3.pcr.  The example is copied into a fresh work directory under
# build/ and refined there, so the committed files never change; the script
# prints where the listing, the summary, the pattern file and the rewritten
# control file went, as paths that resolve from the folder it was called
# from.  KORV_JOBS sets the parallel jobs.
#
# The set-up installs only what the build of pv2k needs (scripts/test.sh
# installs the rest), and a fresh build folder is configured without the
# tests and the benchmarks; one that scripts/test.sh made keeps them.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/progress.sh

# shown PATH: PATH as it resolves from the caller's folder.
shown() { realpath -m --relative-to="$caller" "$1"; }

scripts/setup.sh pv2k
dir=build/release
mkdir -p "$dir"
options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$dir/CMakeCache.txt" ] || options+=(-DKORV_TESTS=OFF -DKORV_BENCH=OFF)
echo "run: configuring $(shown "$dir") ..."
if ! cmake -S . -B "$dir" -G Ninja "${options[@]}" >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log"
  echo "run: configuration FAILED (log: $(shown "$dir/configure.log"))"
  exit 1
fi
if ! with_progress "run: building pv2k" "$dir/run-build.log" \
    cmake --build "$dir" -j "${KORV_JOBS:-$(nproc)}" --target pv2k; then
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$dir/run-build.log" || true
  echo "run: build FAILED (log: $(shown "$dir/run-build.log"))"
  exit 1
fi
pv2k=$PWD/$dir/refine/console/pv2k
echo "run: built $(shown "$pv2k")"

work=$dir/examples/lamno3
rm -rf "$work"
mkdir -p "$work"
cp examples/lamno3/lamno3.pcr examples/lamno3/LaMnO3_50k.gsas examples/lamno3/BT1_Cu311.inst "$work"/
echo "run: refining $(shown examples/lamno3) (LaMnO3 at 50 K, neutrons, nuclear phase Pnma and magnetic phase Pn'ma') in $(shown "$work")"
if ! (cd "$work" && "$pv2k" lamno3 LaMnO3_50k.gsas </dev/null >console.log 2>&1); then
  tail -n 20 "$work/console.log"
  echo "run: the refinement FAILED (console: $(shown "$work/console.log"))"
  exit 1
fi
grep -E 'Convergence reached|R-Factors:' "$work/console.log" | tail -n 2 | sed 's/^ *=> */run: /'
grep -E 'Bragg R-factor|Magnetic R-factor' "$work/lamno3.out" | sed -e 's/^ *=> */run: /' -e 's/ *Vol:.*//' || true
echo "run: listing         $(shown "$work/lamno3.out")"
echo "run: summary         $(shown "$work/lamno3.sum")"
echo "run: pattern file    $(shown "$work/lamno3.prf")"
[ -f "$work/lamno3_ph2.mstf" ] && echo "run: magnetic M      $(shown "$work/lamno3_ph2.mstf")"
[ -f "$work/lamno32.hkl" ] && echo "run: magnetic hkl    $(shown "$work/lamno32.hkl")"
if [ -f "$work/lamno3.new" ]; then
  echo "run: control file    $(shown "$work/lamno3.new") (the refined values; lamno3.pcr kept)"
else
  echo "run: control file    $(shown "$work/lamno3.pcr") (rewritten with the refined values)"
fi
echo "run: console output  $(shown "$work/console.log")"
