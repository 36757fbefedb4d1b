#!/usr/bin/env bash
# Builds qor.exe for 64-bit Windows on Debian and packs it with its data:
#   1. installs what is missing (the host build's packages through setup.sh,
#      then mingw-w64, Wine, Xvfb, zip and the GStreamer plugins that Wine's
#      MCI needs to open an MP3);
#   2. generates data/ with the host build (build/);
#   3. cross-builds qor.exe (with its manifest, icon and version, from the
#      host build's icon) and the platform's tests statically
#      (build-windows/) and checks that qor.exe imports system DLLs only;
#   4. writes build-windows/qor-VERSION-windows-x64.zip: the folder
#      qor-VERSION-windows-x64\ with qor.exe stripped, data\ and README.txt.
#      The symbols stay apart in build-windows/qor.exe.debug, which the
#      packed qor.exe names (a debugger finds them beside it).
# QOR_JOBS caps the parallel jobs (default: every processor). Run as root or
# with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

extra=(g++-mingw-w64-x86-64 wine64 wine xvfb zip unzip libgtest-dev icoutils
       gstreamer1.0-plugins-good gstreamer1.0-libav)
bash scripts/setup.sh "${extra[@]}"

jobs=${QOR_JOBS:-$(nproc)}
version=$(sed -n 's/^project(qor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The data is the same on every platform: the host build paints and renders it.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target qor_data qor_soundtrack

cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DQOR_ICON_PNG="$PWD/build/qor-icon.png" > /dev/null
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
name=qor-$version-windows-x64
rm -rf "$stage"
mkdir -p "$stage/$name"
# Stripped: half the size. The symbols go apart, linked by name. objcopy
# stamps the PE header with SOURCE_DATE_EPOCH (lib-archive.sh), so the
# result is the same from every build of the commit.
objcopy=x86_64-w64-mingw32-objcopy
$objcopy --only-keep-debug build-windows/qor.exe build-windows/qor.exe.debug
$objcopy --strip-debug --strip-unneeded --add-gnu-debuglink=build-windows/qor.exe.debug \
  build-windows/qor.exe "$stage/$name/qor.exe"
cp -r build/data "$stage/$name/data"
rm -f "$stage/$name"/data/zik/*.flac # the capture source; the demo plays the MP3
sed -e 's/$/\r/' -e "s/@VERSION@/$version/" > "$stage/$name/README.txt" <<'TEXT'
qor @VERSION@ for Windows (64-bit, Windows 10 or 11)

A real-time demo: every picture computed in software, to its own soundtrack.
Double-click qor.exe; the data folder must stay beside it. The demo lasts
about two minutes and ends by itself.

It plays full screen on the desktop: the picture scaled to the screen, 4:3,
with black bars where the screen is wider. Alt+Enter switches between full
screen and a window; Escape or Alt+F4 ends the demo early.

Space pauses, Left and Right go 5 s back or on, Page Up and Page Down to the
previous or next chapter, Home and End to the start or the last chapter,
0 to 9 to 0 % to 90 %, ',' and '.' a frame back or on while paused; H or F1
lists the keys over the picture.

The music plays through Windows' own MP3 decoder. On a PC without a sound
device (or with it disabled) the demo plays silently.

qor.exe --help shows every option (in a window, or in the command prompt
it was typed in), for example:
  qor.exe --window            in a window
  qor.exe --aspect 16:10      the picture's own shape instead of 4:3
  qor.exe --fps 0             frames as fast as the machine draws them
  qor.exe --headless          the whole demo on a virtual clock, no window;
                              prints each timeline entry's frame count
  qor.exe --capture demo.mp4  a video of the demo, through an ffmpeg.exe
                              on PATH (or named with --ffmpeg PATH)
Errors that stop the demo are shown in a message box.
TEXT
rm -f build-windows/qor-*windows-x64.zip
archive_zip "$stage" "$name" "build-windows/$name.zip"
echo "build-windows: wrote build-windows/$name.zip"
