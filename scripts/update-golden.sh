#!/usr/bin/env bash
# Rewrites the regression records of the demo's pictures from the current
# sources: the headless report at 60 fps (every entry's frame count and
# last-frame hash) and the hash of every presented frame at 60 and 30 fps.
# The data generator, the soundtrack and qor are rebuilt first, so the record
# is made from fresh artwork. Run it only for a deliberate change to the
# pictures, and say why in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$(nproc)" --target qor_data qor_soundtrack qor
"$build/qor" --headless --fps 60 --data-dir "$build" > tests/golden/headless_60fps.txt
for fps in 60 30; do
  "$build/qor" --headless --fps "$fps" --data-dir "$build" \
    --frame-hashes "tests/golden/frames_${fps}fps.txt" > /dev/null
done
echo "updated tests/golden/headless_60fps.txt, frames_60fps.txt and frames_30fps.txt"
