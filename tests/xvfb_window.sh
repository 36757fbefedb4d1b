#!/usr/bin/env bash
# The real program's window on a small and a large X screen (Xvfb 800x600 and
# 3840x2160, no window manager), run from the build folder that holds data/:
# --window takes the largest whole-number scale that fits the screen, and a
# --scale that asks for more is cut down to it with a note on stderr; the
# window lies within the screen. Each run ends with Escape, which closes the
# window as the window manager's close does: exit 0, soon.
# Usage: xvfb_window.sh QOR X_WINDOW
set -euo pipefail
qor=$1
x_window=$2
title="QOR 1.0"
name=xvfb_window
source "$(dirname "$0")/xvfb_lib.sh"

[ -d data ] || fail "no data/ in $(pwd): the build generates it"

# check SCREEN ARGS WANT_W WANT_H NOTE: the window of `qor ARGS` on SCREEN.
check() {
  local screen=$1 args=$2 want_w=$3 want_h=$4 note=$5 x y w h sw sh
  local log="$work/run.log"
  # shellcheck disable=SC2086
  "$qor" $args >"$log" 2>&1 &
  demo=$!
  "$x_window" wait "$title" 60 || fail "$screen $args: no window"
  sleep 0.5 # the window is placed once shown
  read -r _ x y _ w h _ sw sh < <("$x_window" place "$title") || fail "no place of the window"
  [ "$w" -eq "$want_w" ] && [ "$h" -eq "$want_h" ] ||
    fail "$screen $args: the window is ${w}x${h}, not ${want_w}x${want_h}"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
    fail "$screen $args: the window at ($x, $y) ${w}x${h} leaves the ${sw}x${sh} screen"
  "$x_window" key "$title" Escape || fail "cannot type Escape"
  expect_exit_0 10 "$screen $args: qor after Escape"
  if [ -n "$note" ]; then
    grep -q -- "$note" "$log" || fail "$screen $args: no note '$note' on stderr"
  fi
  echo "xvfb_window: $screen qor $args: ${w}x${h} at ($x, $y), closed by Escape"
}

start_xvfb 800x600
check 800x600 "--window" 640 480 ""
check 800x600 "--window --scale 10" 640 480 "using --scale 2"
start_xvfb 3840x2160
check 3840x2160 "--window" 2880 2160 ""
check 3840x2160 "--window --scale 10" 2880 2160 "using --scale 9"
