#!/usr/bin/env bash
# Set-up, then build and run what runs today: the demonstration program of
# the GUI kit (platform/gui/examples/korv_gui_demo), and only that target.
# The refinement program on a bundled example will take its place; it is not
# built yet (scripts/test.sh builds and tests everything).
#
# No display is needed: with Qt the demo's window is drawn off-screen and
# saved as a PNG; with or without Qt the demo plays its bundled script on the
# recording backend and writes the log.  KORV_JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
dir=build/release
out=$PWD/$dir/demo
mkdir -p "$out"
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log"
  echo "run: configuration FAILED (log: $dir/configure.log)"
  exit 1
fi
if ! cmake --build "$dir" -j "${KORV_JOBS:-$(nproc)}" --target korv_gui_demo >"$dir/run-build.log" 2>&1; then
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$dir/run-build.log" || true
  echo "run: build FAILED (log: $dir/run-build.log)"
  exit 1
fi
demo=$PWD/$dir/platform/gui/examples/korv_gui_demo
echo "run: built $dir/platform/gui/examples/korv_gui_demo (the GUI kit's demo; no program of the suite is built yet)"

if QT_QPA_PLATFORM=offscreen "$demo" --snapshot "$out/korv_gui_demo.png" >"$out/snapshot.err" 2>&1; then
  echo "run: its window, drawn off-screen: $dir/demo/korv_gui_demo.png"
elif grep -q "built without Qt" "$out/snapshot.err"; then
  echo "run: built without Qt 6 (qt6-base-dev): no window, only the scripted run"
else
  cat "$out/snapshot.err"
  echo "run: the off-screen snapshot FAILED"
  exit 1
fi

# The scripted session opens GuiDemo_input.txt and saves GuiDemo_saved.txt
# in its working directory.
printf 'first line\nsecond line\n' >"$out/GuiDemo_input.txt"
rm -f "$out/GuiDemo_saved.txt"
script=$PWD/platform/gui/examples/testdata/demo.script
if ! (cd "$out" && "$demo" --record "$script" korv_gui_demo.log); then
  echo "run: the scripted session FAILED"
  exit 1
fi
echo "run: a scripted session (platform/gui/examples/testdata/demo.script), every call logged: $dir/demo/korv_gui_demo.log"
echo "run: with a display, open the window itself: $dir/platform/gui/examples/korv_gui_demo"
