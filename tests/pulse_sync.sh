#!/usr/bin/env bash
# Picture and sound of the real player together, on a real X server (Xvfb)
# and a real sound server: a PulseAudio daemon of this test's own whose
# default sink is a null sink at 44100 Hz. The sink's monitor is recorded
# with the steady clock's time of every read and the window is grabbed as
# fast as the X server answers on the same clock; av_sync finds the strobe's
# flashes on the screen and where the recording has their music, and prints
# the offset at each (pictures later than the sound: positive). Then Escape
# during the music: the recording's end must fade to silence without a step.
#   1. the strobe's first three flashes, from --start 10.4: the offset at
#      each, within QOR_AV_SYNC_BOUND_MS (below)
#   2. the stop fade heard to its end
# Exits 77 (skipped) when pulseaudio cannot start here.
# Usage: pulse_sync.sh QOR X_WINDOW AV_SYNC
set -euo pipefail
qor=$1
x_window=$2
av_sync=$3
title="QOR 1.0"
name=pulse_sync
source "$(dirname "$0")/xvfb_lib.sh"
[ -d data ] || fail "no data/ in $(pwd): the build generates it"

pulse=""
recorder=""
stop_pulse() {
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
  [ -n "$pulse" ] && { kill "$pulse" 2>/dev/null || true; wait "$pulse" 2>/dev/null || true; }
  cleanup
}
trap stop_pulse EXIT

if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
  echo "$name: skipped: pulseaudio or parec is not installed (scripts/setup.sh installs them)"
  exit 77
fi
mkdir -p "$work/pulse"
cat >"$work/pulse.pa" <<PA
load-module module-null-sink sink_name=qor_sink rate=44100 channels=2
set-default-sink qor_sink
load-module module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1
PA
export PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse
export PULSE_SERVER=unix:$work/pulse/native
export SDL_AUDIODRIVER=pulseaudio
HOME=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes -F "$work/pulse.pa" >"$work/pulseaudio.log" 2>&1 &
pulse=$!
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse" 2>/dev/null || break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "$name: skipped: pulseaudio does not start here:"
  cat "$work/pulseaudio.log"
  exit 77
fi

start_xvfb 800x600
export SDL_AUDIODRIVER=pulseaudio

# The soundtrack as the sink plays it, and the flashes' presentations: the
# strobe's pictures that are not the one it starts from.
ffmpeg -v error -i data/zik/east.mp3 -ac 2 -ar 44100 -f s16le "$work/music.raw"
golden=$(dirname "$0")/golden/frames_60fps.txt
first=$(awk '$2 == 1 { print $3; exit }' "$golden")
mapfile -t flashes < <(awk -v f="$first" '$2 == 1 && $3 != f { print $1 }' "$golden" |
  awk 'NR == 1 || $1 != last + 1 { print } { last = $1 }' | head -n 3)
[ ${#flashes[@]} -eq 3 ] || fail "no three flashes in $golden"

record() {
  {
    parec --device=qor_sink.monitor --raw --format=s16le --rate=44100 --channels=2 \
      --latency-msec=5 2>"$work/parec.log" &
    echo $! >"$work/parec.pid"
    wait
  } | "$av_sync" stamp "$work/$1.raw" "$work/$1.stamps" &
  recorder=$!
  for _ in $(seq 100); do [ -s "$work/$1.stamps" ] && return 0; sleep 0.05; done
  fail "the monitor gives no samples"
}
stop_recording() {
  kill "$(cat "$work/parec.pid")" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  recorder=""
}

# 1. The strobe: every flash within QOR_AV_SYNC_BOUND_MS (default 10; 0:
# measured and printed only) of the moment its music is heard. Up to three
# runs are measured: a steady offset shows in every run, a stalled grab or
# read in one.
bound=${QOR_AV_SYNC_BOUND_MS:-10}
[ "$bound" = 0 ] && bound=""
measure_strobe() {
  record "strobe$1"
  "$qor" --window --aspect 16:10 --scale 1 --filter nearest --no-overlay --start 10.4 \
    >"$work/run.log" 2>&1 &
  demo=$!
  "$x_window" wait "$title" 60 || fail "no window"
  "$x_window" watch "$title" 8 >"$work/screen$1.txt" || fail "cannot watch the window"
  kill "$demo" 2>/dev/null || true
  wait "$demo" 2>/dev/null || true
  demo=""
  stop_recording
  "$av_sync" offsets "$work/strobe$1.raw" "$work/strobe$1.stamps" "$work/music.raw" \
    "$work/screen$1.txt" "${flashes[@]}" | tee "$work/offsets$1.txt" || return 1
  [ -n "$bound" ] || return 0
  awk -v b="$bound" '$1 == "offset" { n++; if ($3 > b || $3 < -b) bad = 1 }
                     END { exit bad || n != 3 }' "$work/offsets$1.txt"
}
if [ -z "$bound" ]; then
  measure_strobe 1 || echo "$name: the offsets could not be measured on this run"
else
  synced=""
  for attempt in 1 2 3; do
    if measure_strobe "$attempt"; then synced=$attempt; break; fi
    echo "$name: run $attempt: not every flash within $bound ms of its music"
  done
  [ -n "$synced" ] || fail "the pictures are more than $bound ms from the sound in three runs"
fi

# 2. Escape a second into the music, and the fade heard to its end.
record fade
"$qor" --window --scale 1 --no-overlay --start 30 >"$work/run.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no window"
"$x_window" shot "$title" "$work/loading.ppm" >/dev/null || fail "no grab of the window"
for _ in $(seq 200); do
  "$x_window" shot "$title" "$work/now.ppm" >/dev/null || fail "no grab of the window"
  cmp -s "$work/loading.ppm" "$work/now.ppm" || break
  sleep 0.05
done
# The demo runs: a second of its music before the stop.
sleep 1
"$x_window" key "$title" Escape || fail "cannot type Escape"
expect_exit_0 10 "qor after Escape"
stop_recording

"$av_sync" fade "$work/fade.raw" | tee "$work/fade.txt" || fail "the stop fade ends in a step"

# 3. Opt-in, about two minutes a rate: the whole demo at each --fps in
# QOR_AV_SYNC_WHOLE (for example "60 30 120"), every picture told by its hash
# and measured against its presentation slot's music; each chapter's median
# within the bound.
for fps in ${QOR_AV_SYNC_WHOLE:-}; do
  record "whole$fps"
  "$qor" --window --aspect 16:10 --scale 1 --filter nearest --no-overlay --fps "$fps" \
    >"$work/run.log" 2>&1 &
  demo=$!
  "$x_window" wait "$title" 60 || fail "no window"
  # The grabs fail once the demo has ended and its window is gone.
  "$x_window" watch "$title" 180 >"$work/whole$fps.txt" || true
  wait "$demo" || fail "qor --fps $fps ended with $?"
  demo=""
  stop_recording
  echo "$name: the whole demo at --fps $fps:"
  "$av_sync" whole "$work/whole$fps.raw" "$work/whole$fps.stamps" "$work/music.raw" \
    "$work/whole$fps.txt" "$fps" | tee "$work/whole$fps.offsets" ||
    fail "the whole demo at --fps $fps could not be measured"
  [ -z "$bound" ] || awk -v b="$bound" '$1 == "chapter" && ($(NF - 4) > b || $(NF - 4) < -b) { bad = 1 }
                                       END { exit bad }' "$work/whole$fps.offsets" ||
    fail "a chapter's pictures are more than $bound ms from the sound at --fps $fps"
done
