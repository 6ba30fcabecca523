#!/usr/bin/env bash
# Installs what is missing, then configures and builds the project in Release.
# Usage: scripts/build.sh [build folder] [extra CMake arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build"
