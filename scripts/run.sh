#!/usr/bin/env bash
# Set-up, build, and run the suite's main job on its bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"

echo
echo "Built the platform layer and the library Korvlib (see README.md, What is built)."
echo "No program of the suite is built yet: there is no main job to run."
