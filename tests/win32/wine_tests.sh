#!/usr/bin/env bash
# qor.exe and the Win32 platform's tests under Wine on a virtual X server
# (Xvfb, 1024x768), run from the folder that holds qor.exe and data/ (the
# test command unpacks it into a folder with an accented, non-Latin name):
#  1. the platform's unit tests (test_win32.exe);
#  2. --headless gives the same frames as on Linux (the golden record), and a
#     relative --frame-hashes path, accented and non-Latin, lands in the
#     folder it was typed in, whose name is too;
#  3. --help with its output redirected prints the usage of qor.exe (no
#     --snapshots, no --frames) and exits 0; started without a console (as
#     from Explorer) it shows it in a window that fits the 1024x768 screen,
#     which Escape closes;
#  4. --capture with a stand-in ffmpeg.exe found on PATH leaves exactly the
#     video, the stand-in having counted whole frames; one that quits early,
#     fails at the end or takes no frames for --encoder-timeout, and no
#     ffmpeg at all, each give exit 1, the reason, and an empty folder;
#     --frames and --capture FILE.png are refused (exit 2); qor.exe killed
#     by taskkill /F takes its encoder along within a few seconds (the job
#     object), and the next capture to that name leaves only its video;
#  5. --window --fps 0 shows the picture (a screenshot of the X server is not
#     black and has colours), opens the soundtrack without a warning, plays
#     the whole demo to its end and exits 0;
#  6. full screen (six modes refused: the desktop-size window), closed
#     through the X server as a window manager closes it: exit 0;
#  7. full screen, ended by Escape: exit 0;
#  8. the viewer's keys typed into the window: Space holds the picture (two
#     screenshots 1 s apart are the same, where they differ unpaused) and
#     Escape ends the demo with exit status 0;
#  9. --demo-fps 30 plays with its warning in the output it was given, and
#     started without a console it plays at once: no window with the warning
#     waits to be closed first (Escape ends the demo, exit 0).
# Wine's prefix and home live in WORK (the Windows build folder), never in
# the user's; ALSA's null device stands in for a sound card, so MCI plays.
# Usage: wine_tests.sh QOR_EXE TEST_EXE FAKE_FFMPEG_EXE X_WINDOW GOLDEN WORK
set -euo pipefail
qor=$1 tests=$2 fake=$3 x_window=$4 golden=$5 work=$6
title="QOR 1.0"
logs=$(mktemp -d)
xvfb=""
demo=""

cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$logs"
}
trap cleanup EXIT

fail() {
  echo "wine_tests: $*" >&2
  for f in "$logs"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; grep -v '^ALSA lib' "$f" >&2; }; done
  exit 1
}

[ -d data ] || fail "no data/ in $(pwd): the host build generates it"

export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers asked for when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/wine-home"
mkdir -p "$HOME"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$HOME/.asoundrc"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" 2>"$logs/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$logs/display" ] && break; sleep 0.1; done
[ -s "$logs/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$logs/display")"
wineboot -i >"$logs/wineboot.log" 2>&1 || fail "wineboot failed"
wineserver -w

# Waits up to $2 seconds for process $1 and checks that it ended with 0.
expect_exit_0() {
  local pid=$1 seconds=$2 status=0
  for _ in $(seq $((seconds * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "qor.exe still runs after $seconds s"
  wait "$pid" || status=$?
  demo=""
  [ "$status" -eq 0 ] || fail "qor.exe ended with $status, not 0"
}

# 1.
wine "$tests" >"$logs/unit.log" 2>&1 || fail "test_win32.exe failed"

# 2. The Windows run-time writes text lines with CR LF.
wine "$qor" --headless 2>"$logs/headless.log" | tr -d '\r' >"$logs/headless.txt" ||
  fail "--headless failed"
diff -u "$golden" "$logs/headless.txt" >"$logs/headless-diff.log" ||
  fail "--headless differs from $golden"

# 2b. Relative paths mean the folder they were typed in, not the program's
# folder that qor.exe moves into for its data.
elsewhere="$logs/ailleurs é 日本"
mkdir "$elsewhere"
qor_path=$(realpath "$qor")
(cd "$elsewhere" && wine "$qor_path" --headless --frame-hashes "hashés ハッシュ.txt" >/dev/null \
  2>"$logs/relative.log") || fail "--headless --frame-hashes from another folder failed"
[ -s "$elsewhere/hashés ハッシュ.txt" ] ||
  fail "--frame-hashes did not land in the folder it was typed in: $(ls "$elsewhere")"

# 3.
wine "$qor" --help 2>"$logs/help.log" | tr -d '\r' >"$logs/help.txt" || fail "--help failed"
grep -q -- '--window' "$logs/help.txt" || fail "--help printed no usage"
if grep -qE -- '^  --(snapshots|frames) ' "$logs/help.txt"; then
  fail "--help offers --snapshots or --frames, which qor.exe refuses"
fi
# 3b. Without a console (start gives none) the usage shows in a window.
wine start /wait "$qor" --help >"$logs/help-window.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 30 || fail "--help without a console shows no window"
read -r _ x y _ w h _ sw sh < <("$x_window" place "$title") || fail "the help window has no place"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
  fail "the help window, ${w}x${h} at $x,$y, does not fit the ${sw}x${sh} screen"
"$x_window" key "$title" Escape || fail "cannot type Escape into the help window"
expect_exit_0 "$demo" 30

# 4. Capture with the stand-in ffmpeg ($fake), into a folder with a space in
# its name: what each run must print, and the files it must leave there.
mkdir -p "fake bin" "vidéos dir"
cp "$fake" "fake bin/ffmpeg.exe"
on_path="Z:${PWD//\//\\}\\fake bin"
# Runs qor.exe with the environment words before "--" and the arguments
# after; checks its exit status, that its output holds $message, and that
# "vidéos dir" then holds exactly $leaves (nothing, or one file).
capture() {
  local name=$1 want=$2 message=$3 leaves=$4 status=0
  shift 4
  local env=()
  while [ "$1" != "--" ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" wine "$qor" "$@" >"$logs/capture-$name.log" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || fail "capture $name: exit $status, not $want"
  grep -qF -- "$message" "$logs/capture-$name.log" || fail "capture $name: no '$message'"
  [ "$(ls -A "vidéos dir")" = "$leaves" ] || fail "capture $name: the folder holds '$(ls -A "vidéos dir")'"
}
clip="vidéos dir\\short clip 日本.mp4"
capture found 0 "capturing" "short clip 日本.mp4" WINEPATH="$on_path" -- --capture "$clip" --until 1
frames=$(sed -n 's/.*capturing \([0-9]*\) frames.*/\1/p' "$logs/capture-found.log" | tr -d '\r')
[ "$(tr -d '\r' <"vidéos dir/short clip 日本.mp4")" = "frames $frames 320x200" ] ||
  fail "capture found: the fake received '$(cat "vidéos dir/short clip 日本.mp4")', not $frames frames"
rm "vidéos dir/short clip 日本.mp4"
capture quits 1 "stopped before the video was complete (exit status 3):" "" FAKE_FFMPEG=quit -- \
  --capture "$clip" --until 1 --ffmpeg "fake bin\\ffmpeg.exe"
grep -qF "giving up at once" "$logs/capture-quits.log" || fail "capture quits: no message of ffmpeg's"
capture fails 1 "could not finish the video (exit status 1):" "" FAKE_FFMPEG=fail -- \
  --capture "$clip" --until 1 --ffmpeg "fake bin\\ffmpeg"
capture stalls 1 "took no frames for 1 s, so it was stopped and no video written" "" \
  FAKE_FFMPEG=hang -- --capture "$clip" --until 1 --ffmpeg "fake bin\\ffmpeg.exe" --encoder-timeout 1
grep -qF "fake ffmpeg: hanging" "$logs/capture-stalls.log" || fail "capture stalls: no message of ffmpeg's"
capture none 1 "cannot run ffmpeg: not found on PATH; get ffmpeg for Windows" "" -- \
  --capture "$clip" --until 1
capture frames 2 "--frames: PNG pictures are not built into qor.exe" "" -- --frames "vidéos dir"
capture still 2 "PNG pictures are not built into qor.exe" "" -- --capture "vidéos dir\\shot.png" --at 60
# 4b. A stand-in that never reads, named for this run alone (other runs of
# these tests may share the machine), so that its Linux process can be found
# by its command line; nothing but the job object ends it before a minute.
hung="hung $$.exe"
cp "$fake" "fake bin/$hung"
FAKE_FFMPEG=hang wine "$qor" --capture "$clip" --until 1 --ffmpeg "fake bin\\$hung" \
  >"$logs/capture-killed.log" 2>&1 &
demo=$!
encoder=""
for _ in $(seq 300); do
  encoder=$(pgrep -f -- "$hung -hide_banner" | head -n1) && [ -n "$encoder" ] && break
  sleep 0.1
done
[ -n "$encoder" ] || fail "capture killed: the encoder did not start within 30 s"
wine taskkill /F /IM qor.exe >"$logs/taskkill.log" 2>&1 || fail "taskkill /F cannot end qor.exe"
wait "$demo" || true
demo=""
tenths=0
while kill -0 "$encoder" 2>/dev/null && [ "$tenths" -lt 100 ]; do sleep 0.1; tenths=$((tenths + 1)); done
kill -0 "$encoder" 2>/dev/null && fail "capture killed: the encoder outlived qor.exe by 10 s"
echo "wine_tests: the encoder ended within $((tenths / 10)).$((tenths % 10)) s of qor.exe"
[ -n "$(ls -A "vidéos dir")" ] || fail "capture killed: the killed run left no part file to clear"
capture after-kill 0 "capturing" "short clip 日本.mp4" WINEPATH="$on_path" -- --capture "$clip" --until 1
rm "vidéos dir/short clip 日本.mp4"

# 5. The loading picture shows for two seconds right after the window maps.
wine "$qor" --window --fps 0 >"$logs/window.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no window"
sleep 1
read -r _ w h _ nonblack _ colours _ < <("$x_window" screen "$title" "$logs/shot.ppm") ||
  fail "no screenshot of the window"
[ "$nonblack" -ge 500 ] && [ "$colours" -ge 16 ] ||
  fail "the ${w}x${h} window shows no picture ($nonblack/1000 not black, $colours colours)"
expect_exit_0 "$demo" 600
if grep -q 'playing without music' "$logs/window.log"; then fail "the soundtrack did not play"; fi

# 6.
wine "$qor" >"$logs/full.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no full-screen window"
sleep 3
read -r _ w h _ < <("$x_window" screen "$title" "$logs/full.ppm") || fail "no screenshot"
[ "$w" -eq 1024 ] && [ "$h" -eq 768 ] || fail "the full-screen window is ${w}x${h}, not 1024x768"
"$x_window" close "$title" || fail "cannot close the window"
expect_exit_0 "$demo" 30

# 7. Escape did nothing on Windows: it ends the demo as Alt+F4 does.
wine "$qor" >"$logs/escape.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no full-screen window"
sleep 3
"$x_window" key "$title" Escape || fail "cannot type Escape"
expect_exit_0 "$demo" 30

# 8. Four seconds in, the demo is past its loading picture and moving.
wine "$qor" --window --no-overlay >"$logs/keys.log" 2>&1 &
demo=$!
"$x_window" wait "$title" 60 || fail "no window for the keys"
sleep 4
"$x_window" key "$title" space || fail "cannot type Space"
sleep 0.5
"$x_window" screen "$title" "$logs/paused-1.ppm" >/dev/null || fail "no screenshot"
sleep 1
"$x_window" screen "$title" "$logs/paused-2.ppm" >/dev/null || fail "no screenshot"
cmp -s "$logs/paused-1.ppm" "$logs/paused-2.ppm" || fail "the picture moved while paused"
"$x_window" key "$title" Escape || fail "cannot type Escape"
expect_exit_0 "$demo" 10

# 9. Three seconds in, past the loading picture; a window holding the
# warning would be small, and Escape would close it instead of the demo.
warning="qor: warning: the demo runs at 30 frames a second, not the 60"
for how in console none; do
  if [ "$how" = console ]; then
    wine "$qor" --window --demo-fps 30 >"$logs/rate-$how.log" 2>&1 &
  else
    wine start /wait "$qor" --window --demo-fps 30 >"$logs/rate-$how.log" 2>&1 &
  fi
  demo=$!
  "$x_window" wait "$title" 60 || fail "--demo-fps 30 ($how): no window"
  sleep 3
  read -r _ w h _ nonblack _ colours _ < <("$x_window" screen "$title" "$logs/rate.ppm") ||
    fail "--demo-fps 30 ($how): no screenshot"
  [ "$h" -ge 400 ] && [ "$nonblack" -ge 500 ] && [ "$colours" -ge 16 ] ||
    fail "--demo-fps 30 ($how): the ${w}x${h} window shows no picture ($nonblack/1000 not black, $colours colours)"
  "$x_window" key "$title" Escape || fail "--demo-fps 30 ($how): cannot type Escape"
  expect_exit_0 "$demo" 10
done
grep -qF "$warning" "$logs/rate-console.log" || fail "--demo-fps 30 gave no warning"
echo "wine_tests: passed"
