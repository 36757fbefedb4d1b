#!/usr/bin/env bash
# The viewer's keys in the real program's window on a real X server (Xvfb,
# no window manager), run from the build folder that holds data/. The window
# shows the picture 1:1 (--aspect 16:10 --scale 1 --filter nearest, 320x200)
# without the overlay, so a grab of it is the demo's picture:
#  1. Space pauses: two grabs a second apart are the same; Space again
#     resumes: the picture moves on.
#  2. Page Down while paused shows the next chapter's first picture, exactly
#     the headless run's (its first snapshot of entry 8, the trails'), and
#     '.' the picture after it; ',' goes back to it.
#  3. Escape ends the demo with exit 0.
#  4. At --fps 30, 60 and 120 the demo keeps to its own clock: from the
#     finale's start (7.35 s before the end) each run ends within 0.5 s of
#     the 60 fps one.
# Usage: xvfb_player.sh QOR X_WINDOW
set -euo pipefail
qor=$1
x_window=$2
title="QOR 1.0"
name=xvfb_player
source "$(dirname "$0")/xvfb_lib.sh"

[ -d data ] || fail "no data/ in $(pwd): the build generates it"
start_xvfb 800x600

# The expected pictures from the headless run: the trails' first and second.
"$qor" --headless --start trails --snapshots "$work/shots" >/dev/null
"$qor" --headless --start trails --frame-hashes "$work/hashes.txt" >/dev/null

# rgb24 words of a picture file, for comparing pictures of two formats.
raw() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 - | sha256sum | cut -d' ' -f1; }
grab() { "$x_window" shot "$title" "$1" >/dev/null || fail "no grab of the window"; }

"$qor" --window --aspect 16:10 --scale 1 --filter nearest --no-overlay --start 30 \
  >"$work/run.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no window"
sleep 3 # the loading pause, the tape, and the start at 30 s

# 1. Pause and resume.
"$x_window" key "$title" space || fail "cannot type Space"
sleep 0.5
grab "$work/paused1.ppm"
sleep 1
grab "$work/paused2.ppm"
cmp -s "$work/paused1.ppm" "$work/paused2.ppm" || fail "the picture moves while paused"
"$x_window" key "$title" space
sleep 1
grab "$work/resumed.ppm"
cmp -s "$work/paused2.ppm" "$work/resumed.ppm" && fail "the picture does not move after Space again"
echo "xvfb_player: Space pauses and resumes"

# 2. A seek and frame steps while paused land on the recorded pictures.
"$x_window" key "$title" space
"$x_window" key "$title" Next || fail "cannot type Page Down"
sleep 0.5
grab "$work/chapter.ppm"
[ "$(raw "$work/chapter.ppm")" = "$(raw "$work/shots/entry08_first.png")" ] ||
  fail "Page Down does not show the trails' first picture"
"$x_window" key "$title" period
sleep 0.5
grab "$work/next.ppm"
cmp -s "$work/chapter.ppm" "$work/next.ppm" && fail "'.' does not step on"
"$x_window" key "$title" comma
sleep 0.5
grab "$work/back.ppm"
cmp -s "$work/chapter.ppm" "$work/back.ppm" || fail "',' does not step back to the same picture"
echo "xvfb_player: Page Down and the frame steps show the recorded pictures"

# 3. Escape.
"$x_window" key "$title" Escape
status=0
for _ in $(seq 100); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo" 2>/dev/null && fail "Escape did not end qor within 10 s"
wait "$demo" || status=$?
demo=""
[ "$status" -eq 0 ] || fail "qor ended with $status after Escape, not 0"
echo "xvfb_player: Escape ends it"

# 4. The presentation rate does not move the end.
ends=()
for fps in 60 30 120; do
  start=$(date +%s%N)
  "$qor" --window --scale 1 --no-overlay --fps "$fps" --start finale >"$work/rate.log" 2>&1 ||
    fail "--fps $fps: qor ended with $?"
  ends+=($(( ($(date +%s%N) - start) / 1000000 )))
done
for i in 1 2; do
  diff=$(( ends[i] - ends[0] ))
  [ "${diff#-}" -le 500 ] ||
    fail "the runs at --fps 60, 30, 120 took ${ends[*]} ms: not within 0.5 s of each other"
done
[ "${ends[0]}" -ge 7350 ] || fail "the finale took ${ends[0]} ms, less than its 7.35 s"
echo "xvfb_player: from the finale to the end in ${ends[*]} ms at --fps 60, 30, 120"

