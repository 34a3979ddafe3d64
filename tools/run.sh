#!/usr/bin/env bash
# Installs what is missing, builds the shell and the sample backend, and runs the shell.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset release
cmake --build --preset release
exec build-release/velquin "$@"
