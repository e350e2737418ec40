#!/usr/bin/env bash
# Set-up, configure, build and run every test: once in the ordinary build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

# Tests of the Qt backend (GuiQt.*, GuiDemoQt.*; built only when Qt 6 Widgets
# is found) need a display: a virtual X server when xvfb-run and xauth are
# there, Qt's off-screen platform otherwise.  Every other test runs headless.
qt_tests='^Gui(Demo)?Qt\.'
qt_run=()
if command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  qt_run=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  echo "test: xvfb-run or xauth not found; the Qt tests use the off-screen platform"
fi

# run_tests BUILD_DIR TIMEOUT: the headless tests, then the Qt tests.
run_tests() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout "$2" -E "$qt_tests"
  if [ ${#qt_run[@]} -gt 0 ]; then
    "${qt_run[@]}" ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout "$2" -R "$qt_tests"
  else
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout "$2" -R "$qt_tests"
  fi
}

echo "== release build =="
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs"
run_tests build/release 300

echo "== sanitizer build (ASan + UBSan) =="
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON -DKORV_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build/sanitize 600
