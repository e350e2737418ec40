#!/usr/bin/env bash
# Set-up, configure, build and run every test: once in the ordinary build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/test.sh           both builds
#   scripts/test.sh --quick   the ordinary (release) build only, without the
#                             benchmarks
#
# Quiet when green: a line when a build starts, its stage and counter while
# it builds and tests (on one line on a terminal, otherwise a line every 15
# seconds), one line when its tests are done, and at the end the wall time
# and disk of each build and the names of the tests that were skipped.  The logs stay in
# build/<dir>/ (configure.log, build.log, test.log); a failed configuration,
# build errors and every failing test's output are printed in full.
# KORV_JOBS sets the parallel jobs (default: all cores).
#
# The compiler is CMake's choice (g++ on Debian) unless CXX names another:
# `CXX=clang++ scripts/test.sh` builds and tests with clang in
# build/clang-release and build/clang-sanitize, beside the GCC builds.
#
# The release build is CMake's Release (-O2, the build scripts/run.sh uses
# too); the sanitizer build is -O1 with line tables, precompiled headers for
# the libraries (KORV_PCH) and their sources compiled in batches
# (KORV_UNITY; the release build compiles each alone and so proves that it
# includes what it uses).  In both the test sources compile at -O0.  The
# sanitizer build runs the GoogleTest cases of a suite in one process
# (KORV_TEST_GROUPS: a sanitizer process costs a twentieth of a second),
# every case of a second or more in its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

# The sanitizer build compiles with clang when no compiler is named (it
# builds in two fifths less time than with GCC, with the same checks): the
# set-up installs it then.
[ "$quick" -eq 0 ] && [ -z "${CXX:-}" ] && export KORV_SETUP_CLANG=1
scripts/setup.sh
jobs=${KORV_JOBS:-$(nproc)}

# The compiler: with clang the builds have folders of their own (a build
# folder keeps the compiler it was configured with), and the release build
# takes the precompiled headers too (clang reports the same warnings with
# them as without; GCC does not, see CMakeLists.txt).
prefix=""
release_pch=OFF
if [ -n "${CXX:-}" ]; then
  if ! cxx_version=$("$CXX" --version 2>/dev/null); then
    echo "test: the compiler CXX=$CXX does not run" >&2
    exit 2
  fi
  if grep -q clang <<<"$cxx_version"; then
    prefix=clang-
    release_pch=ON
  fi
fi
release_dir=build/${prefix}release
sanitize_dir=build/${prefix}sanitize
sanitize_compiler=()
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  sanitize_compiler=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
fi

# Tests of the Qt backend (the test executables labelled qt; built only when
# Qt 6 with its OpenGL modules is found) need a display: a virtual X server
# when xvfb-run and xauth are there, Qt's off-screen platform otherwise.  Every
# other test runs headless.  Mesa's software renderer draws on the test's own
# thread (LP_NUM_THREADS=0): its worker threads ending at exit crashed the
# leak checker of the sanitizer build now and then, and each test draws
# little.  The X server does not reset when its last client leaves
# (-noreset): tests run side by side, and one starting while the server
# resets could not connect and Qt aborted it.
export LP_NUM_THREADS=0
qt_run=()
if command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  qt_run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
else
  echo "test: xvfb-run or xauth not found; the Qt tests use the off-screen platform"
fi

# Lines of the logs that only tell progress.
build_noise='^\[[0-9]+/[0-9]+\] |^ninja: (Entering directory|no work to do)|^-- '
test_noise='^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Passed|Skipped) +[0-9.]+ sec$|^Label Time Summary:|^[a-z]+ += +[0-9.]+ sec\*proc|^[[:space:]]+[0-9]+ - .* \((Skipped|Not Run|Disabled)\)$|^Internal ctest changing|^Test project |^Total Test time|^The following tests did not run:|^No tests were found|^[0-9]+% tests passed|^$'

# build NAME DIR CMAKE_ARGS...: configures and builds DIR, quietly.
build() {
  local name=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "$name: configuration FAILED (log: $dir/configure.log)"
    return 1
  fi
  if ! with_progress "$name: building" "$dir/build.log" cmake --build "$dir" -j "$jobs"; then
    grep -Ev "$build_noise" "$dir/build.log" || true
    echo "$name: build FAILED (log: $dir/build.log)"
    return 1
  fi
  grep -Ev "$build_noise" "$dir/build.log" || true  # warnings, if any
}

# run_tests NAME DIR TIMEOUT: the headless tests, then the Qt tests; prints
# the failures in full and one summary line.
run_tests() {
  local name=$1 dir=$2 timeout=$3 log=$2/test.log status=0 tests_from=$SECONDS
  # CTest starts the longest tests first once it knows their times (its cost
  # data); a fresh build directory takes those of scripts/ctest_costs.txt,
  # the longest tests of an earlier run, so that none of them starts last.
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp scripts/ctest_costs.txt "$costs"
  fi
  local outputs=$dir/Testing/Temporary/LastTest.log cases=$dir/test_cases.log
  with_progress "$name: headless tests" "$log" \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout "$timeout" -LE '^qt$' || status=1
  # The output of every test (CTest keeps that of its last run only): the
  # GoogleTest cases are counted in it.
  cp "$outputs" "$cases" 2>/dev/null || : >"$cases"
  # A Qt test that fails is run once more before it counts: under load the
  # leak checker's thread tracer may crash at exit while the GL driver's
  # threads end (a leak or a wrong result fails both runs).
  local qt_repeat=(--repeat until-pass:2)
  local qt_log=$dir/test-qt.log
  if [ ${#qt_run[@]} -gt 0 ]; then
    with_progress "$name: Qt tests" "$qt_log" "${qt_run[@]}" ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
      --timeout "$timeout" -L '^qt$' "${qt_repeat[@]}" || status=1
  else
    QT_QPA_PLATFORM=offscreen with_progress "$name: Qt tests" "$qt_log" ctest --test-dir "$dir" -j "$jobs" \
      --output-on-failure --timeout "$timeout" -L '^qt$' "${qt_repeat[@]}" || status=1
  fi
  cat "$qt_log" >>"$log"
  rm -f "$qt_log"
  [ -f "$outputs" ] && cat "$outputs" >>"$cases"
  local total failed skipped passed_cases skipped_cases
  total=$(sed -nE 's/^[0-9]+% tests passed, [0-9]+ tests failed out of ([0-9]+)$/\1/p' "$log" | awk '{s += $1} END {print s + 0}')
  failed=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of [0-9]+$/\1/p' "$log" | awk '{s += $1} END {print s + 0}')
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  # A GoogleTest case's line of result: "[       OK ] Suite.Case (12 ms)".
  passed_cases=$(grep -cE '^\[       OK \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \([0-9]+ ms\)$' "$cases" || true)
  skipped_cases=$(grep -cE '^\[  SKIPPED \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \([0-9]+ ms\)$' "$cases" || true)
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$total" -eq 0 ]; then
    grep -Ev "$test_noise" "$log" || true
    echo "$name: $failed of $total tests FAILED (log: $log)"
    return 1
  fi
  # With the cases of a suite in one process (KORV_TEST_GROUPS) a test of
  # CTest is a process of them: the cases are counted too.
  local note=""
  [ "$skipped" -gt 0 ] && note=", $skipped skipped"
  note+=" (GoogleTest cases: $passed_cases passed"
  [ "$skipped_cases" -gt 0 ] && note+=", $skipped_cases skipped"
  echo "$name: $((total - skipped)) tests passed$note); build $((tests_from - started)) s," \
    "tests $((SECONDS - tests_from)) s"
  # What was skipped, by name, with the reason a GoogleTest case gave.
  local what
  what=$( { awk '/: Skipped$/ { getline reason; next }
                 /^\[  SKIPPED \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \(/ {
                   print $4 (reason != "" ? " (" reason ")" : ""); reason = "" }' "$cases"
            sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log"; } |
          awk '{ n = $1; if (!(n in seen)) { seen[n] = 1; print } }')
  [ -n "$what" ] && while IFS= read -r line; do skipped_names+=("$name: $line"); done <<<"$what"
  summary+=("$(printf '%-9s build %4d s, tests %4d s, %s on disk (%s)' "$name:" \
    $((tests_from - started)) $((SECONDS - tests_from)) "$(disk_of "$dir")" "$dir")")
}

# disk_of DIR: the disk DIR takes, in GB.
disk_of() {
  du -sk "$1" | awk '{printf "%.1f GB", $1 / 1048576}'
}

# The wall time and disk of each build, then the verdict.
finish() {
  printf '%s\n' "${summary[@]}"
  [ ${#skipped_names[@]} -gt 0 ] && printf 'skipped %s\n' "${skipped_names[@]}"
  echo "$1"
}

summary=()
skipped_names=()
started=$SECONDS
echo "release: configuring, building and testing in $release_dir ..."
bench=ON
[ "$quick" -eq 1 ] && bench=OFF
build release "$release_dir" -DCMAKE_BUILD_TYPE=Release -DKORV_TESTS=ON -DKORV_BENCH=$bench -DKORV_PCH=$release_pch
run_tests release "$release_dir" 300

if [ "$quick" -eq 1 ]; then
  finish "All tests passed (release build)."
  exit 0
fi

started=$SECONDS
echo "sanitize: configuring, building and testing in $sanitize_dir (ASan + UBSan) ..."
build sanitize "$sanitize_dir" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DKORV_SANITIZE=ON -DKORV_SHARED_LIBS=ON \
  -DKORV_BENCH=OFF -DKORV_PCH=ON -DKORV_UNITY=ON -DKORV_TEST_GROUPS=ON "${sanitize_compiler[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests sanitize "$sanitize_dir" 600
finish "All tests passed (release and sanitizer builds)."
