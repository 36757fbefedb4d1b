#!/usr/bin/env bash
# The Windows build's tests: builds qor.exe and the archive
# (scripts/build-windows.sh), then runs qor.exe and the platform's tests
# under Wine on a virtual X server (tests/win32/wine_tests.sh). About four
# minutes, most of it the whole demo played in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
cmake --build build -j "$(nproc)" --target x_window
# The archive as a user unpacks it: qor.exe beside its data folder.
unpacked=build-windows/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && unzip -q ../qor-windows-x64.zip)
cp build-windows/test_win32.exe build-windows/fake_ffmpeg.exe tests/golden/frames_60fps.txt \
  "$unpacked/qor-windows-x64/"
cd "$unpacked/qor-windows-x64"
bash ../../../tests/win32/wine_tests.sh qor.exe test_win32.exe fake_ffmpeg.exe \
  ../../../build/tests/x_window \
  ../../../tests/golden/headless_60fps.txt "$(realpath ../..)"
