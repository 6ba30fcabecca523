#!/usr/bin/env bash
# Installs what is missing, then configures and builds the project in Release.
# Usage: scripts/build.sh [build folder] [extra CMake arguments...]
# With TOVI_BUILD_TARGET set, builds only that target and what it needs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

"$here/scripts/setup.sh"

# A compiler cache, where one is installed, makes rebuilds in fresh folders quick.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$here"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" ${TOVI_BUILD_TARGET:+--target "$TOVI_BUILD_TARGET"}
