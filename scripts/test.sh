#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three
# times: an optimised build (build/), an address/undefined-sanitizer build
# (build-sanitize/) and an optimised build by clang (build-clang/), and
# after the first the imaging, rendering and frames tests at each vector
# level. Extra arguments go to ctest. Then: the portable build (no vector
# code) against the recorded frames, every fuzz target for a
# bounded time (scripts/fuzz.sh; QOR_FUZZ_SECONDS, default 60, all at once),
# qor.exe under Wine, the web page in headless Chromium, and the release
# files built and checked as a user meets them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" > /dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${extra[@]}")
}
extra=("$@")
run build -DCMAKE_BUILD_TYPE=Release
# The imaging and rendering tests and the whole demo's frames at each vector
# level in turn (QOR_SIMD caps the level, so a machine with AVX-512 also
# tests its AVX2, SSE2 and plain forms as the whole program uses them; a
# level the processor lacks runs as its widest).
for level in plain sse2 avx2 avx512; do
  echo "vector level $level:"
  QOR_SIMD=$level build/tests/test_imaging --gtest_brief=1
  (cd build && QOR_SIMD=$level tests/test_render3d --gtest_brief=1 &&
    QOR_SIMD=$level tests/test_demo --gtest_brief=1 --gtest_filter='Demo.RegressionRecord*')
done
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_SANITIZE=ON
# The same engine, programs and tests built by clang (build-clang/): the
# suite and the recorded frames again, but for the real-time run under X,
# which the two builds above have played already.
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-clang -j "$jobs"
(cd build-clang && ctest --output-on-failure -j "$jobs" -E '^sdl_smoke$' "${extra[@]}")

# The portable form (no vector code, as the browser build uses): the imaging
# and rendering tests, and the whole demo's frames against the golden record,
# run in build/ where the generated data lives.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DQOR_SIMD=OFF > /dev/null
cmake --build build-portable -j "$jobs" --target test_imaging test_render3d qor
build-portable/tests/test_imaging --gtest_brief=1
(cd build && ../build-portable/tests/test_render3d --gtest_brief=1) # reads the demo's meshes
(cd build && ../build-portable/qor --headless --fps 60) | diff - tests/golden/headless_60fps.txt
echo "portable build: frames match tests/golden/headless_60fps.txt"
bash scripts/fuzz.sh
# qor.exe under Wine (cross-built with mingw-w64).
bash scripts/test-windows.sh
# The web page in headless Chromium (about a minute).
bash scripts/test-web.sh
# The release files as a user meets them: built by scripts/release.sh into
# dist/, then the package installed and removed, the archive unpacked
# elsewhere, the video and the release kit read back. The video has the
# release's settings (2880x2160) but stops after timeline entry 6 (37 s of
# the 120): the whole one costs about three minutes more on two cores,
# which scripts/release.sh alone spends.
QOR_RELEASE_VIDEO_UNTIL=6 bash scripts/release.sh
bash tests/release/check_release.sh dist tests/golden/headless_60fps.txt
