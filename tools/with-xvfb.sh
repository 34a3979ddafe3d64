#!/usr/bin/env bash
# Runs a command with DISPLAY set to a fresh Xvfb server and a session bus, both stopped afterwards.
set -euo pipefail
display=""
for n in $(seq 90 130); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n $display ]] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.05
done
export DISPLAY="$display"
# A session bus of its own and no accessibility bus: nothing is autolaunched that outlives the run.
export NO_AT_BRIDGE=1
dbus-run-session -- "$@"
