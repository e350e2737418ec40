#!/usr/bin/env bash
# Installs what the build needs from Debian's packages.  As root it runs
# apt-get itself; otherwise it prints the one line to run.
#
# The Qt and X packages (the Qt backend of platform/gui and the virtual
# display its tests run on) and the Python readers the file-format tests
# check our files with (gemmi for CIF and PDB, VTK for .vts grids, spglib
# for the magnetic group numbers, cctbx for the structure factors, xylib's
# converter for powder-pattern files, Grace's batch program for .agr
# project files) and numpy (which wrote the reference
# values of the least-squares tests once) are optional: without them the build
# leaves the Qt backend out, those tests are skipped and every other test
# still runs.
set -euo pipefail

packages=(cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libcminpack-dev pkg-config p7zip-full)
optional=(qt6-base-dev xvfb xauth poppler-utils python3-gemmi python3-vtk9 python3-spglib python3-cctbx libxy-bin grace python3-scipy python3-numpy)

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
  if ! apt-get update -qq; then
    [ ${#missing[@]} -gt 0 ] && exit 1
    echo "setup: apt-get update failed; the optional packages are left out"
    exit 0
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if [ ${#missing_optional[@]} -gt 0 ]; then
    echo "setup: installing ${missing_optional[*]}"
    apt-get install -y -qq --no-install-recommends "${missing_optional[@]}" ||
      echo "setup: could not install ${missing_optional[*]}; the tests that need them are left out"
  fi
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
