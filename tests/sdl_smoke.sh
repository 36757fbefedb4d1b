#!/usr/bin/env bash
# The real program on a real X server (Xvfb, 1280x800) with SDL's dummy audio
# driver, run from the build folder that holds data/:
#  1. it opens its window full screen and shows the demo's picture, 4:3 and
#     pillarboxed (a grab of the window from the server is not black, and its
#     picture stays inside the 1067x800 box in the middle); closed through the
#     server as a window manager closes it, it ends with exit 0;
#  2. in a window (--window --scale 2, 640x480) at --fps 0 it plays to the end
#     of the timeline and ends with exit 0;
#  3. without a display it says so, gives the command that makes a video
#     instead (--capture), and ends with exit 1.
# Usage: sdl_smoke.sh QOR X_WINDOW
set -euo pipefail
qor=$1
x_window=$2
title="QOR 1.0"
name=sdl_smoke
source "$(dirname "$0")/xvfb_lib.sh"

[ -d data ] || fail "no data/ in $(pwd): the build generates it"
start_xvfb 1280x800


# 1. Full screen, shown, closed through the server.
"$qor" >"$work/full.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 30 || fail "no window"
# Grabs the window into $1 and checks that it shows a picture, 4:3 and
# pillarboxed on the 1280x800 screen; prints why not.
grab_picture() {
  local w h nonblack colours x0 y0 x1 y1
  read -r _ w h _ nonblack _ colours _ x0 y0 x1 y1 < <("$x_window" shot "$title" "$1") ||
    { echo "no grab of the window"; return 1; }
  [ "$w" -eq 1280 ] && [ "$h" -eq 800 ] ||
    { echo "the window is ${w}x${h}, not the screen's 1280x800"; return 1; }
  [ "$nonblack" -ge 100 ] && [ "$colours" -ge 16 ] ||
    { echo "the window shows no picture (${nonblack}/1000 not black, $colours colours)"; return 1; }
  [ "$x0" -ge 106 ] && [ "$x1" -le 1173 ] ||
    { echo "the picture ($x0-$x1) overflows the 4:3 box 106-1173"; return 1; }
}

# Frames are presented: the picture (the loading picture, then the fade in
# from black) changes. Grabs a second apart; a busy machine loads slowly.
why=""
for _ in $(seq 20); do
  sleep 1
  why=$(grab_picture "$work/first.ppm") && break
done
[ -z "$why" ] || fail "$why"
why="the picture does not change"
for _ in $(seq 20); do
  sleep 1
  grab_picture "$work/later.ppm" >/dev/null && ! cmp -s "$work/first.ppm" "$work/later.ppm" &&
    { why=""; break; }
done
[ -z "$why" ] || fail "$why"
echo "sdl_smoke: full screen, the picture shown and moving"
"$x_window" close "$title" || fail "cannot close the window"
expect_exit_0 20 "qor closed by the server"

# 2. Windowed, unthrottled, to the end of the timeline.
"$qor" --window --scale 2 --fps 0 >"$work/window.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 30 || fail "no window"
read -r _ w h _ < <("$x_window" shot "$title" "$work/window.ppm") || fail "no grab of the window"
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || fail "the --scale 2 window is ${w}x${h}, not 640x480"
expect_exit_0 300 "qor --window --fps 0"
echo "sdl_smoke: the windowed run at --fps 0 played to the end"

# 3. No display.
status=0
env -u DISPLAY "$qor" >"$work/none.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display qor ended with $status, not 1"
grep -q -- "--capture demo.mp4" "$work/none.log" ||
  fail "without a display qor does not give the capture command"
