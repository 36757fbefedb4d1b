# Sourced by the scripts that run the real program on a real X server (Xvfb,
# no window manager). Gives them a scratch folder $work, one X server at a
# time, and a cleanup on exit that ends the program under test ($demo) and
# the server. Set $name (the script's name, for messages) before sourcing.
#   start_xvfb WxH [PREFIX ...]: (re)starts the server on a WxH screen, run
#     through PREFIX (e.g. taskset -c 0), and exports DISPLAY
#   fail MESSAGE: prints it and every $work/*.log, exits 1
#   expect_exit_0 SECONDS [WHAT]: waits up to SECONDS for the program under
#     test ($demo) to end and fails unless it ended with 0; WHAT begins the
#     messages (default "qor")
work=$(mktemp -d)
xvfb=""
demo=""

stop_xvfb() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
  fi
}

cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$name: $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

expect_exit_0() {
  local seconds=$1 what=${2:-qor} status=0
  for _ in $(seq $((seconds * 10))); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$demo" 2>/dev/null && fail "$what: still running after $seconds s"
  wait "$demo" || status=$?
  demo=""
  [ "$status" -eq 0 ] || fail "$what: ended with $status, not 0"
}

# Xvfb picks a free display number itself and writes it to fd 3.
start_xvfb() {
  local size=$1
  shift
  stop_xvfb
  rm -f "$work/display"
  "$@" Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# SDL on the X server only, with sound going nowhere.
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
# In a sanitizer build the X, GL and D-Bus libraries leave allocations at exit
# that are not the program's (some in drivers unloaded by then, which no
# suppression can name); test_sdl checks the platform's own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
