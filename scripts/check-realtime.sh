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
name=check-realtime
source "$(dirname "$0")/../tests/xvfb_lib.sh"

# run NAME [taskset -c CORE]: one whole run; prints "NAME wall W cpu C".
run() {
  local run_name=$1
  shift
  start_xvfb 1920x1080 "$@"
  local TIMEFORMAT="%R %U %S" times
  times=$( { time (cd "$build" && "$@" ./qor >"$work/$run_name.log" 2>&1) ; } 2>&1 )
  stop_xvfb
  read -r wall user sys <<<"$times"
  echo "$run_name wall $wall cpu $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
  sed "s/^/  $run_name: /" "$work/$run_name.log"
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
