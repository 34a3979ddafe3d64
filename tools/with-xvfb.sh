#!/usr/bin/env bash
# Runs a command with DISPLAY set to a fresh Xvfb server and a session bus, both stopped afterwards.
set -euo pipefail
# Xvfb picks a free display itself and says which, so runs side by side never share one.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 200); do
    [[ -s $number_file ]] && break
    kill -0 $xvfb_pid 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display=":$(tr -d '[:space:]' <"$number_file")"
[[ $display != ":" ]] || { echo "Xvfb named no display" >&2; exit 1; }
export DISPLAY="$display"
# A session bus of its own and no accessibility bus: nothing is autolaunched that outlives the run.
export NO_AT_BRIDGE=1
dbus-run-session -- "$@"
