#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix, made on first use.
# WINEPREFIX defaults to build-windows/wine; the prefix is created once (under a lock).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [[ ! -f $WINEPREFIX/.velquin-ready ]]; then
    mkdir -p "$WINEPREFIX"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f $WINEPREFIX/.velquin-ready ]]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.velquin-ready"
    fi
    exec 9>&-
fi
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=wine
exec "$wine" "$@"
