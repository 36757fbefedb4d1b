#!/usr/bin/env bash
# The Windows build's tests: builds qor.exe and the archive
# (scripts/build-windows.sh), then runs qor.exe and the platform's tests
# under Wine on a virtual X server (tests/win32/wine_tests.sh). About four
# minutes, most of it the whole demo played in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh
cmake --build build -j "${QOR_JOBS:-$(nproc)}" --target x_window
# The archive as a user unpacks it: qor.exe beside its data folder, in a
# folder whose name is accented and not Latin (the program's own folder and
# every path below it must work).
version=$(sed -n 's/^project(qor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=qor-$version-windows-x64
unpacked=build-windows/unpacked
place="$unpacked/Démos 日本"
rm -rf "$unpacked"
mkdir -p "$place"
(cd "$place" && unzip -q "$OLDPWD/build-windows/$name.zip")
[ -f "$place/$name/qor.exe" ] || { echo "test-windows: no $name/qor.exe in the archive" >&2; exit 1; }
exe="$place/$name/qor.exe"
# Stripped, with its manifest (UTF-8, DPI awareness), icon and version.
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_'; then
  echo "test-windows: the packed qor.exe carries debug sections" >&2; exit 1
fi
for resource in activeCodePage PerMonitorV2; do
  grep -qa "$resource" "$exe" || { echo "test-windows: qor.exe has no $resource" >&2; exit 1; }
done
strings -el "$exe" | grep -qx "$version" ||
  { echo "test-windows: qor.exe has no version resource $version" >&2; exit 1; }
x86_64-w64-mingw32-objdump -p "$exe" | grep -q 'Entry: ID: 0x000003' ||
  { echo "test-windows: qor.exe has no icon" >&2; exit 1; }
cp build-windows/test_win32.exe build-windows/fake_ffmpeg.exe tests/golden/frames_60fps.txt \
  "$place/$name/"
root=$PWD
cd "$place/$name"
bash "$root/tests/win32/wine_tests.sh" qor.exe test_win32.exe fake_ffmpeg.exe \
  "$root/build/tests/x_window" "$root/tests/golden/headless_60fps.txt" "$root/build-windows"
