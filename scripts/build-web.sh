#!/usr/bin/env bash
# Builds the web page into build-web/: index.html, page.js, qor.js, qor.wasm,
# the compressed data package qor.data.gz, the app manifest, its icons, the
# service worker sw.js and README.txt, ready for any static HTTP server
# (python3 -m http.server -d build-web). Installs what is missing (Debian's
# emscripten, node-acorn for its JS optimiser, chromium for the page's tests),
# builds the data with the host build (build/data, the page's soundtrack in
# build/web-music, the icon), then the page with emcmake cmake in
# build-web-cmake/, with WebAssembly SIMD. QOR_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

extra=(emscripten node-acorn nodejs chromium)
command -v npm > /dev/null || extra+=(npm)
bash scripts/setup.sh "${extra[@]}"

jobs=${QOR_JOBS:-$(nproc)}
[ "$jobs" -gt 6 ] && jobs=6

# The data: the host build's generators write build/data.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target qor_data qor_soundtrack

# Emscripten's optimiser loads acorn, which Debian keeps under /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build-web-cmake -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF \
  -DQOR_SIMD=ON -DQOR_DATA_DIR="$PWD/build/data" -DQOR_WEB_MUSIC="$PWD/build/web-music/east.mp3" \
  -DQOR_ICON_PNG="$PWD/build/qor-icon.png" -DQOR_WEB_OUTPUT="$PWD/build-web" > /dev/null
rm -f build-web/qor.data # the uncompressed package of older builds
emmake cmake --build build-web-cmake -j "$jobs"
echo "qor build-web: the page is in build-web/ (python3 -m http.server -d build-web)"
