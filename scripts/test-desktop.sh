#!/usr/bin/env bash
# Starts or stops a private X desktop for tests: Xvfb, openbox and a trayer tray host.
# `start` prints shell assignments (DISPLAY, J7_DESKTOP_PIDS) to eval.
set -euo pipefail
case "${1:-}" in
  start)
    for n in $(seq 91 140); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { num=$n; break; }
    done
    Xvfb ":$num" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    pids="$!"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
    DISPLAY=":$num" openbox >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 0.3
    DISPLAY=":$num" trayer --edge top --align right --widthtype pixel --width 120 --height 32 >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 0.3
    echo "export DISPLAY=:$num; export J7_DESKTOP_PIDS='$pids'"
    ;;
  stop)
    # shellcheck disable=SC2086
    [ -n "${J7_DESKTOP_PIDS:-}" ] && kill ${J7_DESKTOP_PIDS} 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
