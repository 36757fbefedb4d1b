#!/usr/bin/env bash
# Checks the files scripts/release.sh wrote into DIST as a user meets them:
# the checksums verify; the .deb installs with apt, its program reports its
# version and plays headless from a folder that is not its data's, its
# desktop entry is valid and lintian finds no error, and it is removed again;
# the Linux archive unpacked elsewhere plays headless. "Plays headless" means
# the report's last line equals the regression record's. The video read back
# with ffprobe: its streams, keyframes every half second, tags, cover and
# chapters. The release kit within its limits: the nfo, file_id.diz, the
# screenshot and the video's description. No download carries the FLAC
# soundtrack that only the video's sound is made from.
#   check_release.sh DIST GOLDEN
set -euo pipefail
dist=$(realpath "$1")
golden=$(realpath "$2")
version=$(sed -n 's/^qor_\(.*\)_amd64\.deb$/\1/p' <(ls "$dist"))
[ -n "$version" ] || { echo "no qor_VERSION_amd64.deb in $dist" >&2; exit 1; }
expected_last=$(grep '^last frame' "$golden")
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -s qor > /dev/null 2>&1 && apt-get remove -y -qq qor > /dev/null 2>&1; true' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== checksums"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
for f in "$dist"/*; do
  [ "$(basename "$f")" = SHA256SUMS ] && continue
  grep -q " $(basename "$f")\$" "$dist/SHA256SUMS" || fail "$(basename "$f") has no checksum"
done

echo "== lintian"
lint=$(lintian "$dist/qor_${version}_amd64.deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lint"
! grep -q '^E:' <<< "$lint" || fail "lintian reports errors"

echo "== the package installed"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
dpkg -s qor > /dev/null 2>&1 && fail "qor is installed already; remove it before this check"
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 "$dist/qor_${version}_amd64.deb" > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get install of the package failed"; }
/usr/games/qor --version | grep -q "^qor $version (commit " || fail "qor --version: $(/usr/games/qor --version)"
desktop-file-validate /usr/share/applications/qor.desktop || fail "desktop entry invalid"
[ -f /usr/share/icons/hicolor/256x256/apps/qor.png ] || fail "no icon"
man -w qor > /dev/null 2>&1 || [ -f /usr/share/man/man6/qor.6.gz ] || fail "no man page"
(cd "$work" && /usr/games/qor --headless > installed.txt) || fail "installed qor --headless failed"
[ "$(tail -1 "$work/installed.txt")" = "$expected_last" ] || fail "installed qor plays other frames"
$sudo apt-get remove -y -qq qor > /dev/null 2>&1 || fail "apt-get remove failed"
[ ! -e /usr/games/qor ] || fail "the program is left after removal"

echo "== the Linux archive unpacked elsewhere"
tar -C "$work" -xzf "$dist/qor-$version-linux-x86_64.tar.gz"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/qor-$version-linux-x86_64/qor" --headless > report.txt) \
  || fail "unpacked qor --headless failed"
[ "$(tail -1 "$work/elsewhere/report.txt")" = "$expected_last" ] || fail "unpacked qor plays other frames"
echo "== the video"
video="$dist/qor-$version.mp4"
commit=$(tar -xzOf "$dist/qor-$version-linux-x86_64.tar.gz" "qor-$version-linux-x86_64/qor" > "$work/qor" && chmod +x "$work/qor" && "$work/qor" --version | sed -n 's/.*(commit \(.*\))$/\1/p')
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1 "$video"; }
want() { grep -qx -- "$2" <<< "$1" || fail "the video's $3: no '$2' in: $(tr '\n' ' ' <<< "$1")"; }
v=$(probe v:0 stream=codec_name,profile,width,height,r_frame_rate,pix_fmt,color_space,has_b_frames)
for line in codec_name=h264 profile=High width=2880 height=2160 r_frame_rate=60/1 pix_fmt=yuv420p \
            color_space=bt709 has_b_frames=2; do
  want "$v" "$line" "picture"
done
a=$(probe a:0 stream=codec_name,sample_rate,channels,bit_rate)
for line in codec_name=aac sample_rate=48000 channels=2; do want "$a" "$line" "sound"; done
rate=$(sed -n 's/^bit_rate=//p' <<< "$a")
[ "$rate" -ge 300000 ] || fail "the video's sound is $rate b/s, not the 384 kb/s asked for"
cover=$(probe v:1 stream=codec_name,width,height:stream_disposition=attached_pic)
for line in codec_name=png width=640 height=480 DISPOSITION:attached_pic=1; do want "$cover" "$line" "cover"; done
# The encoder's settings as x264 records them in the stream.
settings=$(head -c 4000000 "$video" | grep -a -o 'x264 - core[ -~]*' | head -1)
for s in bframes=2 keyint=30 open_gop=0 scenecut=0; do
  grep -q " $s " <<< " $settings " || fail "the video's encoder settings lack $s: $settings"
done
# Keyframes exactly every 30 frames (0.5 s), read from the packets.
keys=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts,flags -of csv=p=0 "$video" |
       awk -F, '{ n++ } $2 ~ /K/ { k[++m] = $1 } END {
         for (i = 2; i <= m; i++) if (k[i] - k[i-1] != k[2] - k[1]) bad++
         print m, n, (m > 1 ? k[2] - k[1] : 0), bad + 0 }')
read -r nkeys npackets step bad <<< "$keys"
timebase=$(probe v:0 stream=time_base | sed -n 's/^time_base=1\///p')
[ "$bad" -eq 0 ] && [ $((step * 2)) -eq "$timebase" ] && [ "$nkeys" -eq $(((npackets + 29) / 30)) ] \
  || fail "keyframes are not every 0.5 s: $nkeys keyframes in $npackets frames, step $step of 1/$timebase s, $bad off"
# Its chapters, if it has them, start at 0 and are the description's.
titles=$(ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of default=nw=1 "$video")
first=$(sed -n 's/^start_time=//p' <<< "$titles" | head -1)
[ -z "$first" ] || [ "$first" = "0.000000" ] || fail "the first chapter starts at $first s, not 0"
while IFS= read -r title; do
  grep -qF -- " $title" "$dist/qor-$version-video.txt" || fail "chapter '$title' is not in the description"
done < <(sed -n 's/^TAG:title=//p' <<< "$titles")
tags=$(ffprobe -v error -show_entries format_tags -of default=nw=1 "$video")
for line in "TAG:title=qor" "TAG:artist=The qor developers" "TAG:date=[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]" \
            "TAG:comment=qor $version (commit $commit).*" "TAG:encoder=Lavf.*"; do
  grep -qx -- "$line" <<< "$tags" || fail "the video's tags lack $line: $(tr '\n' ' ' <<< "$tags")"
done

echo "== the release kit"
ascii() { LC_ALL=C grep -qv '^[ -~]*$' "$1" && fail "$(basename "$1") is not plain ASCII text"; true; }
nfo="$dist/qor-$version.nfo"
[ "$(stat -c %s "$nfo")" -le 32768 ] || fail "the nfo is larger than 32 KB"
ascii "$nfo"
for s in "$version" "$commit" SHA256SUMS "qor_${version}_amd64.deb" "qor-$version-windows-x64.zip" "WCAG 2.3.1"; do
  grep -qF -- "$s" "$nfo" || fail "the nfo does not name $s"
done
diz="$dist/file_id.diz"
ascii "$diz"
[ "$(wc -l < "$diz")" -le 10 ] || fail "file_id.diz has more than 10 lines"
[ "$(awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' "$diz")" -le 45 ] \
  || fail "file_id.diz is wider than 45 columns"
shot="$dist/qor-$version-screenshot.png"
[ "$(stat -c %s "$shot")" -le 65536 ] || fail "the screenshot is larger than 64 KB"
size=$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$shot")
[ "$size" = "png,320,240" ] || fail "the screenshot is $size, not a 320x240 PNG"
text="$dist/qor-$version-video.txt"
ascii "$text"
for s in "$commit" "qor-$version.mp4" "qor-$version-windows-x64.zip" "WCAG 2.3.1" SHA256SUMS; do
  grep -qF -- "$s" "$text" || fail "the video's description does not name $s"
done

echo "== no download carries the FLAC"
! dpkg-deb -c "$dist/qor_${version}_amd64.deb" | grep -q '\.flac$' || fail "the package holds a FLAC"
! tar -tzf "$dist/qor-$version-linux-x86_64.tar.gz" | grep -q '\.flac$' || fail "the Linux archive holds a FLAC"
! unzip -l "$dist/qor-$version-windows-x64.zip" | grep -q '\.flac$' || fail "the Windows archive holds a FLAC"
! unzip -p "$dist/qor-$version-web.zip" "qor-$version-web/qor.js" | grep -q '\.flac' \
  || fail "the web package holds a FLAC"
echo "release files check out"
