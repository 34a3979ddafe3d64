#!/usr/bin/env bash
# Cross-builds the Windows target with mingw-w64 and runs its tests under Wine in a private
# prefix (build-windows/wine). Stops every Wine process of that prefix when done.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
stop_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
trap stop_wine EXIT
cmake --preset windows
mkdir -p "$WINEPREFIX"
# One server for the whole run, not one per idle gap.
wineserver -p
tools/wine-run.sh cmd /c exit 0 </dev/null >/dev/null 2>&1
cmake --build --preset windows
ctest --preset windows
