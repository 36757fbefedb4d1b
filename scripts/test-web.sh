#!/usr/bin/env bash
# The web page's tests: builds the page (scripts/build-web.sh), the headless
# run's frame hashes as the reference, and runs tests/web/ with node's test
# runner in Debian's headless Chromium (puppeteer-core from tests/web's
# package-lock.json); pulse.test.js plays the page into a PulseAudio daemon
# of its own. One file at a time: both time the page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh

jobs=${QOR_JOBS:-$(nproc)}
[ "$jobs" -gt 6 ] && jobs=6
cmake --build build -j "$jobs" --target qor
hashes=$PWD/build/web-frame-hashes.txt
build/qor --headless --fps 60 --frame-hashes "$hashes" > /dev/null

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
QOR_WEB_DIR=$PWD/build-web QOR_FRAME_HASHES=$hashes QOR_HEADLESS=$PWD/build/qor \
  node --test --test-concurrency=1 tests/web/
