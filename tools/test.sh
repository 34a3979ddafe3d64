#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (starts its own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset dev
cmake --build --preset dev
# What tools/run.sh builds and runs: the release program, started once with the sample
# backend until its page is shown, then closed (on a virtual display of its own).
cmake --preset release
cmake --build --preset release
VELQUIN_EXE=build-release/velquin python3 tools/release_start.py
tools/with-xvfb.sh ctest --preset dev
# The Windows target: cross-built, tested under Wine (on a virtual display of its own).
tools/with-xvfb.sh tools/test-windows.sh
