#!/usr/bin/env bash
# Rewrites the regression record of the demo's pictures (every entry's frame
# count and last-frame hash at 60 fps) from the current build. Run it only for
# a deliberate change to the pictures, and say why in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j "$(nproc)" --target qor
"$build/qor" --headless --fps 60 --data-dir "$build" > tests/golden/headless_60fps.txt
echo "updated tests/golden/headless_60fps.txt"
