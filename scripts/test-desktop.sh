#!/usr/bin/env bash
# Starts or stops a private X desktop for tests: Xvfb, openbox and a trayer tray host.
#   start [--size WIDTHxHEIGHT]
#          prints shell assignments (DISPLAY, J7_DESKTOP_PIDS, J7_DESKTOP_LOGS) to eval; it
#          exits non-zero with the reason on stderr unless all three really run. The screen is
#          1920x1080 unless a size is given (a laptop's 1366x768, say).
#   stop   ends the processes `start` named in J7_DESKTOP_PIDS.
# Several desktops may start at once on one machine: Xvfb picks a free display number itself
# (-displayfd), under the X server's own lock, so no two of them race for one number.
set -euo pipefail

WAIT_TENTHS=100 # each part gets 10 s to come up

fail() {
  echo "test-desktop: $1" >&2
  if [ -n "${2:-}" ] && [ -s "$2" ]; then
    echo "test-desktop: last lines of $2:" >&2
    tail -n 20 "$2" >&2
  fi
  # shellcheck disable=SC2086
  [ -n "${pids:-}" ] && kill $pids 2>/dev/null
  exit 1
}

# The owner of the X selection named $1 on $DISPLAY, as a number (0: nobody).
selection_owner() {
  /usr/bin/python3 - "$1" <<'EOF'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
print(x11.XGetSelectionOwner(display, x11.XInternAtom(display, sys.argv[1].encode(), 0)))
EOF
}

# Polls the command "$@" until it succeeds; false once process $1 has died or time is up.
wait_until() {
  local pid="$1"; shift
  for _ in $(seq "$WAIT_TENTHS"); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wm_is_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
tray_is_owned() { local owner; owner="$(selection_owner _NET_SYSTEM_TRAY_S0 2>/dev/null)" && [ "${owner:-0}" != 0 ]; }

start() {
  local size=1920x1080
  if [ "${1:-}" = --size ]; then
    [[ "${2:-}" =~ ^[0-9]{3,5}x[0-9]{3,5}$ ]] || { echo "test-desktop: --size takes WIDTHxHEIGHT, e.g. 1366x768" >&2; exit 2; }
    size="$2"
  fi
  for tool in Xvfb xdpyinfo xprop openbox trayer /usr/bin/python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed; run ./dev setup first (it installs the desktop's packages)"
  done
  logs="$(mktemp -d "${TMPDIR:-/tmp}/j7-desktop.XXXXXX")"
  pids=""

  # Output of the background programs goes to log files: the caller reads our stdout through
  # $(...), which would otherwise wait for them to end.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$logs/display" >"$logs/xvfb.log" 2>&1 </dev/null &
  pids="$!"
  local xvfb="$!" num=""
  for _ in $(seq "$WAIT_TENTHS"); do
    num="$(tr -dc 0-9 <"$logs/display")"
    [ -n "$num" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$num" ] || fail "Xvfb did not come up" "$logs/xvfb.log"
  export DISPLAY=":$num"
  wait_until "$xvfb" xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer" "$logs/xvfb.log"

  openbox >"$logs/openbox.log" 2>&1 </dev/null &
  pids="$pids $!"
  wait_until "$!" wm_is_running || fail "the window manager (openbox) did not come up on $DISPLAY" "$logs/openbox.log"

  trayer --edge top --align right --widthtype pixel --width 120 --height 32 >"$logs/trayer.log" 2>&1 </dev/null &
  pids="$pids $!"
  wait_until "$!" tray_is_owned || fail "the tray host (trayer) did not take _NET_SYSTEM_TRAY_S0 on $DISPLAY" "$logs/trayer.log"

  echo "export DISPLAY=$DISPLAY; export J7_DESKTOP_PIDS='$pids'; export J7_DESKTOP_LOGS='$logs'"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop)
    # shellcheck disable=SC2086
    [ -n "${J7_DESKTOP_PIDS:-}" ] && kill ${J7_DESKTOP_PIDS} 2>/dev/null || true
    case "${J7_DESKTOP_LOGS:-}" in */j7-desktop.*) rm -rf "$J7_DESKTOP_LOGS" ;; esac
    ;;
  *) echo "usage: $0 start [--size WIDTHxHEIGHT] | stop" >&2; exit 2 ;;
esac
