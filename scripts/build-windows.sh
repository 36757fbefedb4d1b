#!/usr/bin/env bash
# Builds qor.exe for 64-bit Windows on Debian and packs it with its data:
#   1. installs what is missing (the host build's packages through setup.sh,
#      then mingw-w64, Wine, Xvfb, zip and the GStreamer plugins that Wine's
#      MCI needs to open an MP3);
#   2. generates data/ with the host build (build/);
#   3. cross-builds qor.exe and the platform's tests statically
#      (build-windows/) and checks that qor.exe imports system DLLs only;
#   4. writes build-windows/qor-windows-x64.zip: qor.exe, data\ and README.txt.
# Run as root or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

extra=(g++-mingw-w64-x86-64 wine64 wine xvfb zip unzip libgtest-dev
       gstreamer1.0-plugins-good gstreamer1.0-libav)
bash scripts/setup.sh "${extra[@]}"

jobs=$(nproc)
# The data is the same on every platform: the host build paints and renders it.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target qor_data qor_soundtrack

cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" > /dev/null
cmake --build build-windows -j "$jobs"

# Only DLLs every 64-bit Windows has: no C++ run-time or thread library beside it.
imports=$(x86_64-w64-mingw32-objdump -p build-windows/qor.exe | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | gdi32.dll | winmm.dll | msvcrt.dll) ;;
    *) echo "build-windows: qor.exe imports $dll, which Windows does not have" >&2; exit 1 ;;
  esac
done

# shellcheck source=scripts/lib-archive.sh
source scripts/lib-archive.sh
stage=build-windows/package
name=qor-windows-x64
rm -rf "$stage"
mkdir -p "$stage/$name"
cp build-windows/qor.exe "$stage/$name/"
cp -r build/data "$stage/$name/data"
rm -f "$stage/$name"/data/zik/*.flac # the capture source; the demo plays the MP3
sed 's/$/\r/' > "$stage/$name/README.txt" <<'TEXT'
qor for Windows (64-bit, Windows 10 or 11)

A real-time demo: every picture computed in software, to its own soundtrack.
Double-click qor.exe; the data folder must stay beside it.

It plays full screen on the desktop: the picture scaled to the screen, 4:3,
with black bars where the screen is wider. Alt+Enter switches between full
screen and a window; Alt+F4 ends the demo early.

From a command prompt, qor.exe --help lists the options, for example:
  qor.exe --window            in a window
  qor.exe --aspect 16:10      the picture's own shape instead of 4:3
  qor.exe --fps 0             frames as fast as the machine draws them
  qor.exe --headless          the whole demo on a virtual clock, no window;
                              prints each timeline entry's frame count
  qor.exe --capture demo.mp4  a video of the demo, through an ffmpeg.exe
                              on PATH (or named with --ffmpeg PATH)
Errors that stop the demo are shown in a message box.
TEXT
archive_zip "$stage" "$name" build-windows/qor-windows-x64.zip
echo "build-windows: wrote build-windows/qor-windows-x64.zip"
