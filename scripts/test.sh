#!/usr/bin/env bash
# Set-up, configure, build and run every test: once in the ordinary build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/test.sh           both builds
#   scripts/test.sh --quick   the ordinary (release) build only, without the
#                             benchmarks
#
# Quiet when green: a line when a build starts, one when its tests are done,
# and at the end the wall time and disk of each build.  The logs stay in
# build/<dir>/ (configure.log, build.log, test.log; bench.log for the
# benchmarks); a failed configuration, build errors and every failing test's
# output are printed in full.  KORV_JOBS sets the parallel jobs (default: all
# cores), the most that run at any time.
#
# The release build is CMake's Release (-O2, the build scripts/run.sh uses
# too); the sanitizer build is -O1 with line tables and precompiled headers
# for the libraries (KORV_PCH).  In both the test sources compile at -O0.
#
# The steps overlap: once the release build is done, its tests and then its
# benchmarks (no test needs them) run on a quarter of the jobs while the
# sanitizer build compiles on the others; when they are done, the sanitizer
# build goes on with every job (its ninja stopped and started again: the
# compiles it stopped are done again), and its tests follow it.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

scripts/setup.sh
jobs=${KORV_JOBS:-$(nproc)}

# Tests of the Qt backend (the test executables labelled qt; built only when
# Qt 6 with its OpenGL modules is found) need a display: a virtual X server
# when xvfb-run and xauth are there, Qt's off-screen platform otherwise.  Every
# other test runs headless.  Mesa's software renderer draws on the test's own
# thread (LP_NUM_THREADS=0): its worker threads ending at exit crashed the
# leak checker of the sanitizer build now and then, and each test draws
# little.
export LP_NUM_THREADS=0
qt_run=()
if command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  qt_run=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  echo "test: xvfb-run or xauth not found; the Qt tests use the off-screen platform"
fi

# Lines of the logs that only tell progress.
build_noise='^\[[0-9]+/[0-9]+\] |^ninja: (Entering directory|no work to do|build stopped: interrupted by user\.)|^-- '
test_noise='^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Passed|Skipped) +[0-9.]+ sec$|^Label Time Summary:|^[a-z]+ += +[0-9.]+ sec\*proc|^[[:space:]]+[0-9]+ - .* \((Skipped|Not Run|Disabled)\)$|^Internal ctest changing|^Test project |^Total Test time|^The following tests did not run:|^No tests were found|^[0-9]+% tests passed|^$'

# configure NAME DIR CMAKE_ARGS...: configures DIR, quietly.
configure() {
  local name=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "$name: configuration FAILED (log: $dir/configure.log)"
    return 1
  fi
}

# report_build NAME DIR LOG STATUS: the warnings of a build, or its errors and
# a line when STATUS is not 0.
report_build() {
  grep -Ev "$build_noise" "$3" || true  # warnings, if any
  if [ "$4" -ne 0 ]; then
    echo "$1: build FAILED (log: $3)"
    return 1
  fi
}

# build NAME DIR JOBS [TARGET...]: builds DIR (its targets, or all), quietly.
build() {
  local name=$1 dir=$2 n=$3 status=0
  shift 3
  ninja -C "$dir" -j "$n" "$@" >"$dir/build.log" 2>&1 || status=$?
  report_build "$name" "$dir" "$dir/build.log" "$status"
}

# run_tests NAME DIR TIMEOUT JOBS BUILD_SECONDS: the headless tests, then the
# Qt tests, on JOBS jobs; prints the failures in full and one summary line.
run_tests() {
  local name=$1 dir=$2 timeout=$3 n=$4 built=$5 log=$2/test.log status=0 tests_from=$SECONDS
  # CTest starts the longest tests first once it knows their times (its cost
  # data); a fresh build directory takes those of scripts/ctest_costs.txt,
  # the longest tests of an earlier run, so that none of them starts last.
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp scripts/ctest_costs.txt "$costs"
  fi
  ctest --test-dir "$dir" -j "$n" --output-on-failure --timeout "$timeout" -LE '^qt$' >"$log" 2>&1 || status=1
  # A Qt test that fails is run once more before it counts: under load the
  # leak checker's thread tracer may crash at exit while the GL driver's
  # threads end (a leak or a wrong result fails both runs).
  local qt_repeat=(--repeat until-pass:2)
  if [ ${#qt_run[@]} -gt 0 ]; then
    "${qt_run[@]}" ctest --test-dir "$dir" -j "$n" --output-on-failure --timeout "$timeout" -L '^qt$' \
      "${qt_repeat[@]}" >>"$log" 2>&1 || status=1
  else
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -j "$n" --output-on-failure --timeout "$timeout" \
      -L '^qt$' "${qt_repeat[@]}" >>"$log" 2>&1 || status=1
  fi
  local total failed skipped
  total=$(sed -nE 's/^[0-9]+% tests passed, [0-9]+ tests failed out of ([0-9]+)$/\1/p' "$log" | awk '{s += $1} END {print s + 0}')
  failed=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of [0-9]+$/\1/p' "$log" | awk '{s += $1} END {print s + 0}')
  skipped=$(grep -cE '^ +[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$total" -eq 0 ]; then
    grep -Ev "$test_noise" "$log" || true
    echo "$name: $failed of $total tests FAILED (log: $log)"
    return 1
  fi
  local note=""
  [ "$skipped" -gt 0 ] && note=" ($skipped skipped)"
  echo "$name: $((total - skipped)) tests passed$note; build $built s, tests $((SECONDS - tests_from)) s"
  printf '%-9s build %4d s, tests %4d s, %s on disk (%s)\n' "$name:" "$built" $((SECONDS - tests_from)) \
    "$(disk_of "$dir")" "$dir" >>"$summary"
}

# disk_of DIR: the disk DIR takes, in GB.
disk_of() {
  du -sk "$1" | awk '{printf "%.1f GB", $1 / 1048576}'
}

# The wall time and disk of each build, then the verdict.
finish() {
  cat "$summary"
  echo "$1 ($((SECONDS - began)) s)"
}

mkdir -p build
summary=build/test-summary.txt
: >"$summary"
began=$SECONDS
echo "release: configuring, building and testing in build/release ..."
bench=ON
[ "$quick" -eq 1 ] && bench=OFF
configure release build/release -DCMAKE_BUILD_TYPE=Release -DKORV_BENCH=$bench
# Everything but the benchmarks first: the folders of the top target "all"
# but bench/.
mapfile -t folders < <(sed -n 's/^build all: phony //p' build/release/build.ninja | tr ' ' '\n')
road=()
benchmarks=()
for f in "${folders[@]}"; do
  if [ "$f" = bench/all ]; then benchmarks=(bench/all); else road+=("$f"); fi
done
build release build/release "$jobs" "${road[@]}"
release_built=$((SECONDS - began))

if [ "$quick" -eq 1 ]; then
  run_tests release build/release 300 "$jobs" "$release_built"
  finish "All tests passed (release build)."
  exit 0
fi

# The release tests and benchmarks beside the sanitizer build: a quarter of
# the jobs (at least one) for them, the rest for the build (all of them when
# there is only one: then one after the other).
side=$((jobs / 4))
[ "$side" -lt 1 ] && side=1
main=$((jobs - side))
(
  run_tests release build/release 300 "$side" "$release_built"
  if [ ${#benchmarks[@]} -gt 0 ]; then
    status=0
    ninja -C build/release -j "$side" "${benchmarks[@]}" >build/release/bench.log 2>&1 || status=$?
    report_build "release benchmarks" build/release build/release/bench.log "$status"
  fi
) &
side_pid=$!
if [ "$main" -lt 1 ]; then
  main=$jobs
  wait "$side_pid" || exit 1
  side_pid=
fi

sanitize_from=$SECONDS
echo "sanitize: configuring, building and testing in build/sanitize (ASan + UBSan) ..."
if ! configure sanitize build/sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DKORV_SANITIZE=ON \
  -DKORV_SHARED_LIBS=ON -DKORV_BENCH=OFF -DKORV_PCH=ON; then
  if [ -n "$side_pid" ]; then wait "$side_pid" || true; fi
  exit 1
fi
ninja -C build/sanitize -j "$main" >build/sanitize/build.log 2>&1 &
ninja_pid=$!
build_status=0
if [ -n "$side_pid" ]; then
  side_status=0
  ended=
  wait -n -p ended "$side_pid" "$ninja_pid" || side_status=$?
  if [ "$ended" = "$side_pid" ]; then
    if [ "$side_status" -ne 0 ]; then
      kill -TERM "$ninja_pid" 2>/dev/null || true
      wait "$ninja_pid" 2>/dev/null || true
      echo "sanitize: build stopped (the release build failed)"
      exit 1
    fi
    # The release side is done: the sanitizer build goes on with every job
    # (ninja removes the outputs of the commands it stops; they run again).
    kill -TERM "$ninja_pid" 2>/dev/null || true
    wait "$ninja_pid" 2>/dev/null || true
    ninja -C build/sanitize -j "$jobs" >>build/sanitize/build.log 2>&1 || build_status=$?
  else
    build_status=$side_status
    side_status=0
    wait "$side_pid" 2>/dev/null || side_status=$?
    if [ "$side_status" -ne 0 ]; then exit 1; fi
  fi
else
  wait "$ninja_pid" 2>/dev/null || build_status=$?
fi
report_build sanitize build/sanitize build/sanitize/build.log "$build_status"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests sanitize build/sanitize 600 "$jobs" $((SECONDS - sanitize_from))
finish "All tests passed (release and sanitizer builds)."
