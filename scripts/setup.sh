#!/usr/bin/env bash
# Installs what the build needs from Debian's packages.  As root it runs
# apt-get itself; otherwise it prints the one line to run.
#
#   scripts/setup.sh        what the tests, the benchmarks and every program need
#   scripts/setup.sh pv2k   only what the build of pv2k needs (scripts/run.sh)
#
# The Qt and X packages (the Qt backend of platform/gui and the virtual
# display its tests run on) and the Python readers the file-format tests
# check our files with (gemmi for CIF and PDB, VTK for .vts grids, spglib
# for the magnetic group numbers and the little groups, cctbx for the
# structure factors, scipy for the profile functions, xylib's xyconv for the
# powder pattern files, gfortran for the texts of formatted writes, hp2xx for
# HPGL plots, Grace's batch program for .agr project files, poppler's
# pdftotext for printed pages,
# desktop-file-validate for the installed desktop entries) and numpy (which wrote the reference
# values of the least-squares tests once) are optional: without them the build
# leaves the Qt backend out, those tests are skipped and every other test
# still runs.
#
# apt's output is appended to build/setup.log; the terminal gets one line per group
# of packages (and the end of the log when a group fails).
set -euo pipefail
cd "$(dirname "$0")/.."

only_pv2k=0
case "${1:-}" in
  "") ;;
  pv2k) only_pv2k=1 ;;
  *) echo "usage: scripts/setup.sh [pv2k]" >&2; exit 2 ;;
esac

# dpkg-dev brings dpkg-shlibdeps, from which `cpack -G DEB` takes the run-time
# packages of the Debian package (without it the package would depend on
# nothing); cpack finds the executables to ask it about with `file`.
# The build of pv2k alone needs the compiler, the build tools and MINPACK.
packages=(cmake ninja-build g++ make ccache pkg-config libcminpack-dev)
[ "$only_pv2k" -eq 0 ] && packages+=(libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev p7zip-full dpkg-dev file)
# CXX naming clang (scripts/test.sh builds with it), or KORV_SETUP_CLANG=1
# (its sanitizer build compiles with clang): clang and its sanitizer
# runtimes too.
case "$(basename "${CXX:-}")" in
  clang*) packages+=(clang libclang-rt-dev) ;;
  *) [ "${KORV_SETUP_CLANG:-0}" = 1 ] && packages+=(clang libclang-rt-dev) ;;
esac
# The optional packages in groups, each installed on its own so that one
# that cannot be had leaves the others.
optional_gui=(qt6-base-dev libqt6opengl6-dev xvfb xauth fonts-liberation fonts-dejavu-core libglu1-mesa-dev libgl1-mesa-dri mesa-utils)
optional_oracles=(python3-gemmi python3-vtk9 python3-spglib python3-cctbx python3-scipy python3-numpy python3-pymatgen libxy-bin gfortran)
optional_converters=(grace poppler-utils)
# The readers of the hardcopy files.
optional_hardcopy=(python3-pil ghostscript librsvg2-bin python3-ezdxf libwmf-bin emf2svg hp2xx)
# The checker of the desktop entries the install writes.
optional_desktop=(desktop-file-utils)
# The libraries some benchmarks time beside ours (cctbx, gemmi with the
# headers it includes, spglib); the library never links them.
optional_bench=(libcctbx-dev gemmi-dev tao-pegtl-dev libstb-dev libsymspg-dev)
optional=("${optional_gui[@]}" "${optional_oracles[@]}" "${optional_converters[@]}" "${optional_hardcopy[@]}" "${optional_desktop[@]}" "${optional_bench[@]}")
[ "$only_pv2k" -eq 1 ] && optional=()

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "$p"
    fi
  done
}

mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  mkdir -p build
  # Each set-up appends to the log, under a line that says when and what.
  log=build/setup.log
  echo "== $(date '+%Y-%m-%d %H:%M:%S') scripts/setup.sh ${1:-}" >>"$log"
  # apt_step TEXT COMMAND...: the output in the log; on the terminal a line,
  # then apt's own progress (its status lines: the percentage and what it is
  # fetching, unpacking or setting up), on one line written over every
  # second on a terminal, otherwise a line every 15 seconds when it moved.
  apt_step() {
    local text=$1
    shift
    echo "setup: $text (log: $log)"
    echo "== $text" >>"$log"
    local status_file
    status_file=$(mktemp)
    "$@" -o APT::Status-Fd=3 3>"$status_file" >>"$log" 2>&1 &
    local pid=$! tick=0 last="" now shown=0 rc=0
    while kill -0 "$pid" 2>/dev/null; do
      sleep 1
      tick=$((tick + 1))
      now=$(grep -E '^(pm|dl)status:' "$status_file" 2>/dev/null | tail -n 1 |
        awk -F: '{ p = $3 + 0; printf "%s %d%%: %s", ($1 == "dlstatus" ? "fetching" : "installing"), p, $4 }')
      [ -n "$now" ] || continue
      if [ -t 1 ]; then
        printf '\r\033[Ksetup:   %s' "${now:0:100}"
        shown=1
      elif [ $((tick % 15)) -eq 0 ] && [ "$now" != "$last" ]; then
        echo "setup:   $now"
        last=$now
      fi
    done
    wait "$pid" || rc=$?
    [ "$shown" -eq 1 ] && printf '\r\033[K'
    rm -f "$status_file"
    if [ "$rc" -ne 0 ]; then
      tail -n 15 "$log"
      return 1
    fi
  }
  if ! apt_step "updating the package lists" apt-get update; then
    [ ${#missing[@]} -gt 0 ] && exit 1
    echo "setup: apt-get update failed; the optional packages are left out"
    exit 0
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    apt_step "installing the build tools: ${missing[*]}" \
      apt-get install -y --no-install-recommends "${missing[@]}" || exit 1
  fi
  [ "$only_pv2k" -eq 1 ] && exit 0
  # optional_group TEXT PACKAGES...: installs those of the group not yet there.
  optional_group() {
    local text=$1 group
    shift
    mapfile -t group < <(missing_of "$@")
    [ ${#group[@]} -eq 0 ] && return 0
    apt_step "installing $text: ${group[*]}" apt-get install -y --no-install-recommends "${group[@]}" ||
      echo "setup: could not install ${group[*]}; the tests that need them are left out"
  }
  optional_group "the Qt backend and its virtual display" "${optional_gui[@]}"
  optional_group "the test oracles" "${optional_oracles[@]}"
  optional_group "the file converters and readers" "${optional_converters[@]}"
  optional_group "the readers of the hardcopy files" "${optional_hardcopy[@]}"
  optional_group "the checker of the desktop entries" "${optional_desktop[@]}"
  optional_group "the reference libraries of the benchmarks" "${optional_bench[@]}"
  exit 0
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: these packages are missing; install them with:"
  echo "  sudo apt-get install -y ${missing[*]}${missing_optional[*]:+ ${missing_optional[*]}}"
  exit 1
fi
echo "setup: optional packages missing (the tests that need them are left out); install them with:"
echo "  sudo apt-get install -y ${missing_optional[*]}"
exit 0
