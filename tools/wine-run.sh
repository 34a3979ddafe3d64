#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix (default
# build-windows/wine), made on first use.
# Wine's background processes (services, the desktop) are started here with no output of
# their own: started by the program, they would inherit its output pipe and keep it open
# after the program ends, and CTest would wait for them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No hand-off from Wine to the host desktop (winebrowser, menu entries) during tests.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winebrowser.exe,winemenubuilder.exe=d}"
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=wine

desktop_running() {
    local pid
    for pid in $(pgrep -f 'explorer.exe /desktop' || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            return 0
    done
    return 1
}

if [[ ! -f $WINEPREFIX/.velquin-ready ]] || ! desktop_running; then
    mkdir -p "$WINEPREFIX"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f $WINEPREFIX/.velquin-ready ]]; then
        wineboot -i </dev/null >/dev/null 2>&1 9>&-
        touch "$WINEPREFIX/.velquin-ready"
    fi
    if ! desktop_running; then
        "$wine" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 9>&- || true
    fi
    exec 9>&-
fi
exec "$wine" "$@"
