#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

"$here/scripts/build.sh" "$here/build"
cd "$here/build"
ctest --no-tests=error --output-on-failure -j "$(nproc)"
