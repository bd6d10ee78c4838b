#!/usr/bin/env bash
# Starts (or stops) a virtual X screen with a window manager for the tests labelled "walks":
# Xvfb at the smallest screen a laboratory works on, openbox for frames, focus and placing.
# The display is KV_DISPLAY (default :57); a screen already answering there is used as it is.
set -euo pipefail
display=${KV_DISPLAY:-:57}
size=${KV_SCREEN:-1366x768x24}
num=${display#:}
state=${XDG_RUNTIME_DIR:-/tmp}/kv-xserver-$num
socket=/tmp/.X11-unix/X$num

running() { [ -S "$socket" ] && xprop -display "$display" -root >/dev/null 2>&1; }

case "${1:-start}" in
  start)
    if running; then echo "xserver: $display already runs"; exit 0; fi
    mkdir -p "$state"
    # no listening on TCP, no access control beyond the local socket's owner
    Xvfb "$display" -screen 0 "$size" -nolisten tcp -noreset >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 1 100); do [ -S "$socket" ] && break; sleep 0.05; done
    [ -S "$socket" ] || { echo "xserver: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    DISPLAY=$display openbox --sm-disable >"$state/openbox.log" 2>&1 &
    echo $! >"$state/openbox.pid"
    # the window manager has taken the screen once it has set its check window
    for _ in $(seq 1 100); do
      DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    echo "xserver: $display with openbox" ;;
  stop)
    for p in openbox xvfb; do
      [ -f "$state/$p.pid" ] && { kill "$(cat "$state/$p.pid")" 2>/dev/null || true; rm -f "$state/$p.pid"; }
    done
    true ;;
  *) echo "usage: xserver.sh start|stop" >&2; exit 2 ;;
esac
