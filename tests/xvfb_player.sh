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
# Waits up to 10 s, grabbing into $1 every 0.2 s, until `$2 $1` holds.
grab_until() {
  local file=$1 test=$2
  for _ in $(seq 50); do
    grab "$file"
    "$test" "$file" && return 0
    sleep 0.2
  done
  return 1
}
same_as() { cmp -s "$1" "$reference"; }
differs_from() { ! cmp -s "$1" "$reference"; }
shows_trails_first() { [ "$(raw "$1")" = "$(raw "$work/shots/entry08_first.png")" ]; }
# A picture that stays the same for a whole second: the demo is paused.
still_for_a_second() {
  sleep 1
  grab "$work/still.ppm"
  cmp -s "$1" "$work/still.ppm"
}

"$qor" --window --aspect 16:10 --scale 1 --filter nearest --no-overlay --start 30 \
  >"$work/run.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no window"
# The loading pause and the tape; then the demo starts at 30 s and moves.
grab "$work/loading.ppm"
reference=$work/loading.ppm
grab_until "$work/moving.ppm" differs_from || fail "the demo does not start"

# 1. Pause and resume. A machine under load may take a moment to act on a
# key, so each check waits for its picture instead of a fixed time.
"$x_window" key "$title" space || fail "cannot type Space"
grab_until "$work/paused.ppm" still_for_a_second || fail "the picture moves while paused"
"$x_window" key "$title" space
reference=$work/paused.ppm
grab_until "$work/resumed.ppm" differs_from || fail "the picture does not move after Space again"
echo "xvfb_player: Space pauses and resumes"

# 2. A seek and frame steps while paused land on the recorded pictures.
"$x_window" key "$title" space
"$x_window" key "$title" Next || fail "cannot type Page Down"
grab_until "$work/chapter.ppm" shows_trails_first ||
  fail "Page Down does not show the trails' first picture"
grab_until "$work/chapter.ppm" still_for_a_second || fail "the picture moves while paused"
"$x_window" key "$title" period
reference=$work/chapter.ppm
grab_until "$work/next.ppm" differs_from || fail "'.' does not step on"
grab_until "$work/next.ppm" still_for_a_second || fail "the picture moves after '.' while paused"
"$x_window" key "$title" comma
grab_until "$work/back.ppm" same_as || fail "',' does not step back to the same picture"
echo "xvfb_player: Page Down and the frame steps show the recorded pictures"

# 3. Escape.
"$x_window" key "$title" Escape
expect_exit_0 10 "qor after Escape"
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

