#!/usr/bin/env bash
# The pictures of the windowed programs' pages (docs/user/images/PAGE.png,
# PAGE the page's name: the program's, extinction for extinspect):
# each program started on its bundled example under a virtual X server
# (Xvfb), its screen grabbed once the window is drawn, cut to the window and
# saved with a palette of 64 colours.  Run it after `cmake --build
# build/release` when a window changes, then look at every picture before
# committing it.
#
#   scripts/screenshots.sh [BUILD_DIR] [NAME ...]
#
# BUILD_DIR defaults to build/release; NAMEs choose some programs (all by
# default).  Needs Xvfb and python3 with PIL (Debian: xvfb, python3-pil);
# with xdotool the windows that need typing (a group, File > Open) get it,
# without it they are shown as they start.  Every program runs in a scratch
# folder with HOME there, so no settings of the user's are read or written.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-build/release}
[ $# -gt 0 ] && shift
build=$(cd "$build" && pwd)
suite=$build/suite
images=$src/docs/user/images
mkdir -p "$images"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import PIL' 2>/dev/null || { echo "screenshots: python3 with PIL is needed (python3-pil)"; exit 1; }
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is needed (xvfb)"; exit 1; }

scratch=$(mktemp -d)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 1

grab='
import sys
from PIL import Image, ImageGrab
shot = ImageGrab.grab(xdisplay=sys.argv[1])
box = shot.convert("L").point(lambda v: 255 if v > 0 else 0).getbbox()
if box:
    shot = shot.crop(box)
# Half size only when large: the pages show a window to read.
if shot.width > 1100:
    shot = shot.resize((shot.width // 2 + shot.width % 2, shot.height // 2 + shot.height % 2), Image.LANCZOS)
shot.quantize(colors=64, method=Image.Quantize.MEDIANCUT).save(sys.argv[2], optimize=True)
'

# shot NAME SECONDS ACTION PROGRAM [ARGUMENTS ...]: runs PROGRAM in the
# scratch folder NAME, waits SECONDS, plays ACTION (a function below, or -)
# on its window, grabs the screen and ends the program.
shot() {
  local name=$1 wait=$2 action=$3
  shift 3
  local dir=$scratch/$name
  mkdir -p "$dir"
  (cd "$dir" && HOME=$dir PRAVELIN=$suite DISPLAY=$display exec "$@" </dev/null >"$dir/screen.txt" 2>&1) &
  local pid=$!
  sleep "$wait"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "screenshots: $name ended before its window was grabbed:"
    tail -n 5 "$dir/screen.txt"
    return 0
  fi
  if [ "$action" != - ] && command -v xdotool >/dev/null; then
    win=$(DISPLAY=$display xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null | tail -n 1 || true)
    if [ -n "$win" ]; then
      DISPLAY=$display "$action" || echo "screenshots: $name: $action failed"
      sleep 2
    fi
  fi
  "$py" -c "$grab" "$display" "$images/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "screenshots: docs/user/images/$name.png ($(($(stat -c %s "$images/$name.png") / 1024)) kB)"
}

# The actions: what a user types or clicks (x y relative to the window).
type_in() { xdotool windowfocus --sync "$win" && xdotool type --delay 30 "$1" && xdotool key Return; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
groupcalc_pnma() { type_in 'P n m a' && sleep 1 && click 693 798; }
helixgrp_pnma() { type_in "Pn'ma'" && sleep 1 && click 536 798; }
extinspect_run() { click 790 46; }
# Without a window manager a program's second window (lattiview's control
# bar) stands at the corner of the screen: the main window is put beside it.
beside_the_bar() {
  local main=0 area=0 w h x
  for x in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$x")"
    if [ $((WIDTH * HEIGHT)) -gt $area ]; then area=$((WIDTH * HEIGHT)) main=$x; fi
  done
  for x in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    [ "$x" = "$main" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$x")"
    xdotool windowmove "$x" 0 0
    xdotool windowmove "$main" $((WIDTH + 4)) 0
  done
}
tracegen_template() {
  xdotool windowfocus --sync "$win" && xdotool key alt+f && sleep 1 && xdotool key t && sleep 2 && xdotool key Return
}
open_fap() {
  # (Escape closes the list of names the dialog offers while typing, Return opens the file)
  xdotool windowfocus --sync "$win" && xdotool key ctrl+o && sleep 2 && xdotool type --delay 30 fap.klf &&
    sleep 1 && xdotool key Escape && sleep 1 && xdotool key Return
}

# prepare NAME FILES ...: copies example files into the scratch folder NAME.
prepare() {
  local name=$1
  shift
  mkdir -p "$scratch/$name"
  cp -r "$@" "$scratch/$name"/
}

ex=$src/examples
chosen=" $* "
for name in wpv2k curvidex-2006 quillbox recipscope densiview helixgrp groupcalc extinspect tracegen gintegrax \
  gvaltrix lattiview gsymmodes tpv curvidex supercell; do
  [ $# -eq 0 ] || [[ $chosen == *" $name "* ]] || continue
  case $name in
    wpv2k) prepare wpv2k "$ex"/lamno3/lamno3.pcr "$ex"/lamno3/LaMnO3_50k.gsas
      shot wpv2k 8 - "$suite"/wpv2k lamno3 LaMnO3_50k.gsas ;;
    curvidex-2006) prepare curvidex-2006 "$ex"/lamno3/lamno3.pcr "$ex"/lamno3/LaMnO3_50k.gsas
      (cd "$scratch/curvidex-2006" && "$suite"/pv2k lamno3 LaMnO3_50k.gsas </dev/null >/dev/null 2>&1)
      # its preferences saved once (Options > Preferences > Save global), else a box covers the plot
      printf 'answer ok\nmenu 40033\nbutton 1076\nclose\n' >"$scratch/curvidex-2006/prefs.txt"
      (cd "$scratch/curvidex-2006" && HOME=$PWD "$suite"/curvidex-2006 --record prefs.txt prefs.log >/dev/null 2>&1)
      shot curvidex-2006 5 - "$suite"/curvidex-2006 lamno3.prf 900 600 ;;
    quillbox) prepare quillbox "$ex"/quillbox/lamno3.pcr "$ex"/quillbox/LaMnO3_50k.gsas
      shot quillbox 4 - "$suite"/quillbox lamno3.pcr ;;
    recipscope) prepare recipscope "$ex"/recipscope/fap.klf
      shot recipscope 4 open_fap "$suite"/Recipscope fap.klf ;;
    densiview) prepare densiview "$ex"/densiview/nacl.inp "$ex"/densiview/nacl.fou
      shot densiview 5 - "$suite"/densiview nacl.inp ;;
    helixgrp) shot helixgrp 4 helixgrp_pnma "$suite"/Helixgrp ;;
    groupcalc) shot groupcalc 4 groupcalc_pnma "$suite"/groupcalc ;;
    extinspect) prepare extinction "$ex"/extinspect/lamno3.klf "$ex"/extinspect/lamno3.hkl
      shot extinction 4 extinspect_run "$suite"/extinspect lamno3.klf ;;
    tracegen) shot tracegen 4 tracegen_template "$suite"/Tracegen ;;
    gintegrax) prepare gintegrax "$ex"/gintegrax/job.red
      shot gintegrax 4 - "$suite"/gintegrax job.red ;;
    gvaltrix) prepare gvaltrix "$ex"/valtrix/lamno3.klf
      shot gvaltrix 4 - "$suite"/gvaltrix lamno3.klf ;;
    lattiview) prepare lattiview "$ex"/lattiview/nacl.lvs
      shot lattiview 6 beside_the_bar "$suite"/lattiview nacl.lvs ;;
    gsymmodes) prepare gsymmodes "$ex"/symmodes/lamno3.smb
      shot gsymmodes 4 - "$suite"/gsymmodes lamno3.smb ;;
    tpv) prepare tpv "$ex"/lamno3/lamno3.pcr
      shot tpv 4 - "$suite"/tpv lamno3.pcr ;;
    curvidex) prepare curvidex "$ex"/lamno3/LaMnO3_50k.gsas
      shot curvidex 5 - "$suite"/curvidex LaMnO3_50k.gsas 11 ;;
    supercell) prepare supercell "$ex"/supercell/planted_2x1x1.sat
      shot supercell 4 - "$suite"/supercell planted_2x1x1 ;;
  esac
done
