#!/usr/bin/env bash
# Opt-in check that the player keeps to the music on a slow machine: plays
# the whole demo full screen on a real X server (Xvfb, 1920x1080, no GPU)
# twice, first free to use every core, then with the X server confined to
# one core, and compares how long each run took: a run on one core must end
# within a second of the free one. Prints each run's wall and CPU seconds
# (the CPU time of the presenting program, as the OS accounts it). Takes
# about four minutes; the test suite checks the first entries on one core.
# Usage: scripts/check-realtime.sh [BUILD_DIR]   (default build/)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ -x "$build/qor" ] && [ -d "$build/data" ] || { echo "check-realtime: no qor and data/ in $build" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

# run NAME [taskset -c CORE]: one whole run; prints "NAME wall W cpu C".
run() {
  local name=$1; shift
  rm -f "$work/display"
  "$@" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "check-realtime: Xvfb did not start" >&2; exit 1; }
  local TIMEFORMAT="%R %U %S" times
  times=$( { time (cd "$build" && DISPLAY=":$(head -n1 "$work/display")" "$@" ./qor \
                    >"$work/$name.log" 2>&1) ; } 2>&1 )
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""
  read -r wall user sys <<<"$times"
  echo "$name wall $wall cpu $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
  sed "s/^/  $name: /" "$work/$name.log"
}

core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
free=$(run free env)
echo "$free"
one=$(run one_core taskset -c "$core")
echo "$one"
a=$(echo "$free" | head -n1 | awk '{print $3}')
b=$(echo "$one" | head -n1 | awk '{print $3}')
if ! awk -v a="$a" -v b="$b" 'BEGIN { exit !(b - a < 1 && a - b < 1) }'; then
  echo "check-realtime: on one core the demo took $b s, not within a second of $a s" >&2
  exit 1
fi
echo "check-realtime: on one core $b s, free $a s"
