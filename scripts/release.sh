#!/usr/bin/env bash
# Writes the release files of the current commit into dist/:
#   qor_VERSION_amd64.deb               Debian/Ubuntu package (CPack)
#   qor-VERSION-linux-x86_64.tar.gz     program, data and README, runs where unpacked
#   qor-VERSION-windows-x64.zip         qor.exe, data and README (scripts/build-windows.sh)
#   qor-VERSION-web.zip                 the static web page (scripts/build-web.sh)
#   qor-VERSION.mp4                     the whole demo captured at 60 fps, 2880x2160
#   qor-VERSION.nfo, file_id.diz        the release's notes for demo archives
#   qor-VERSION-screenshot.png          one frame, 320x240, for the archives' listings
#   qor-VERSION-video.txt               the video's description for a video site
#   SHA256SUMS                          checksums of all of them
# Installs what is missing, as the other scripts do. VERSION is the project's
# version in CMakeLists.txt. Dates inside the files come from
# SOURCE_DATE_EPOCH (default: the commit's time), so building the same commit
# twice gives the same files. QOR_RELEASE_URL, when set, is the address the
# files will be downloaded from, for the links of the video's description.
# QOR_RELEASE_VIDEO_UNTIL=ENTRY makes the video stop after that timeline
# entry (the test command's shorter check of the same settings).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh help2man dpkg-dev zip unzip lintian desktop-file-utils
source scripts/lib-archive.sh

version=$(sed -n 's/^project(qor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=build-release
dist=dist
jobs=$(nproc)

# Paths of the build tree must not reach the program (reproducible builds).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQOR_BUILD_TESTS=OFF \
      "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD=." > /dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$dist"
mkdir -p "$dist"

echo "release: Debian package" >&2
(cd "$build" && cpack -G DEB > /dev/null)
cp "$build/package/qor_${version}_amd64.deb" "$dist/"

echo "release: Linux archive" >&2
stage="$build/stage"
name="qor-$version-linux-x86_64"
rm -rf "$stage"
mkdir -p "$stage/$name"
cp -r "$build/data" "$stage/$name/"
rm -f "$stage/$name"/data/zik/*.flac # the capture source; the demo plays the MP3
strip -o "$stage/$name/qor" "$build/qor"
sed "s/@VERSION@/$version/" packaging/README.linux.txt > "$stage/$name/README.txt"
archive_tgz "$stage" "$name" "$dist/$name.tar.gz"

echo "release: Windows archive" >&2
bash scripts/build-windows.sh
cp "build-windows/qor-$version-windows-x64.zip" "$dist/"

echo "release: web page" >&2
bash scripts/build-web.sh
rm -rf "$stage/web"
mkdir -p "$stage/web"
cp -r build-web "$stage/web/qor-$version-web"
archive_zip "$stage/web" "qor-$version-web" "$dist/qor-$version-web.zip"

echo "release: flashes" >&2
# The release says what the demo's flashing measures, and is not made when
# it fails the test.
flashes=$(cd "$build" && ./qor_flashes) || { echo "$flashes" >&2; echo "release: the demo flashes too often" >&2; exit 1; }
echo "$flashes" >&2

echo "release: video" >&2
# 2880x2160 (nine times 320, 4:3): video sites give an upload of 2160 lines
# their highest rates in every size they make of it, so the pixels keep their
# edges. CRF 12 (see README.md, Downloads).
until_args=()
[ -n "${QOR_RELEASE_VIDEO_UNTIL:-}" ] && until_args=(--until "$QOR_RELEASE_VIDEO_UNTIL")
"$build/qor" --capture "$dist/qor-$version.mp4" --scale 9 --crf 12 "${until_args[@]}" --data-dir "$build"

echo "release: texts and screenshot" >&2
"$build/qor" --capture "$dist/qor-$version-screenshot.png" --scale 1 --quiet --data-dir "$build"
commit=$("$build/qor" --version | sed -n 's/.*(commit \(.*\))$/\1/p')
date=$(git show -s --format=%cs HEAD)
statement=$(sed -n 's/^statement: //p' <<< "$flashes")
# The chapters as the video holds them, "M:SS title" a line, the first at
# 0:00 as video sites want it; none when the video has none.
chapters=$(ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of default=nw=1 \
             "$dist/qor-$version.mp4" |
           awk '/^start_time=/ { t = int(substr($0, 12)); if (n++ == 0) t = 0 }
                /^TAG:title=/ { printf "%d:%02d %s\n", t / 60, t % 60, substr($0, 11) }')
[ -n "$chapters" ] && chapters="Chapters"$'\n'"$chapters"$'\n'
links=""
for f in "qor_${version}_amd64.deb Debian or Ubuntu" "qor-$version-linux-x86_64.tar.gz Linux" \
         "qor-$version-windows-x64.zip Windows 10 or 11, 64-bit" "qor-$version-web.zip the web page" \
         "qor-$version.mp4 this video"; do
  links+="${f#* }: ${QOR_RELEASE_URL:+$QOR_RELEASE_URL/}${f%% *}"$'\n'
done
# fill TEMPLATE [COLUMNS]: the template with @VERSION@, @COMMIT@, @DATE@,
# @CHAPTERS@, @LINKS@ and @FLASHES@, the statement wrapped to COLUMNS and
# indented by a space when COLUMNS is given.
fill() {
  local text=$statement
  [ -n "${2:-}" ] && text=$(fold -s -w "$2" <<< "$statement" | sed 's/ *$//; s/^/ /')
  VERSION=$version COMMIT=$commit DATE=$date FLASHES=$text CHAPTERS=$chapters LINKS=$links \
    awk 'BEGIN { n = split("VERSION COMMIT DATE FLASHES CHAPTERS LINKS", keys, " ") }
         { for (i = 1; i <= n; i++) { v = ENVIRON[keys[i]]; gsub(/&/, "\\\\&", v); gsub("@" keys[i] "@", v) }
           print }' "$1"
}
fill packaging/release/qor.nfo.in 77 > "$dist/qor-$version.nfo"
fill packaging/release/file_id.diz.in > "$dist/file_id.diz"
fill packaging/release/video.txt.in > "$dist/qor-$version-video.txt"

(cd "$dist" && sha256sum -- * > SHA256SUMS)
echo "release: wrote $dist/:" >&2
(cd "$dist" && ls -l)
