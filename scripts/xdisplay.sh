# An X display of the script's own, and a window manager on it; sourced by
# the scripts that run the program on X. The caller sets `scratch` (a folder
# for the logs) and `who` (its name in messages), and ends server_pid and
# wm_pid when it is done.
server_pid=
wm_pid=

# start_display [:N]: Xvfb on :N, or on a display it picks when none is
# given; exports DISPLAY once the server answers. Without a window manager
# the server would reset each time the program ends, and refuse the next
# program while it does.
start_display() {
  local wanted=${1:-}
  if [ -n "$wanted" ]; then
    Xvfb "$wanted" -noreset -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  else
    Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  fi
  server_pid=$!
  export DISPLAY=$wanted
  for _ in $(seq 100); do
    [ -n "$DISPLAY" ] || { [ -s "$scratch/display" ] && DISPLAY=":$(head -n1 "$scratch/display")"; }
    [ -n "$DISPLAY" ] && xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; echo "$who: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  # A display of someone else's answers too, but then this server has ended.
  if ! kill -0 "$server_pid" 2>/dev/null || ! xdpyinfo >/dev/null 2>&1; then
    cat "$scratch/xvfb.log" >&2
    echo "$who: no display of its own at ${DISPLAY:-(none)}" >&2
    exit 1
  fi
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_openbox: openbox on DISPLAY, once it has taken the screen.
start_openbox() {
  openbox >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    wm_ready && break
    sleep 0.1
  done
  wm_ready || { cat "$scratch/openbox.log" >&2; echo "$who: openbox did not start" >&2; exit 1; }
}
