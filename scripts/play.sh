#!/usr/bin/env bash
# Plays the demo full screen with its music: installs what is missing, builds
# (the build generates the artwork, the 3D objects and the soundtrack into
# build/data) and runs build/qor. Extra arguments go to qor, e.g. --window or
# --aspect 16:10 (qor --help lists them all). Alt+Enter switches between full
# screen and a window; closing the window (Alt+F4) ends the demo early.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)"
exec build/qor "$@"
