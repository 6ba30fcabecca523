#!/usr/bin/env bash
# Builds the artwork program and draws the logo and the application icons again
# into resources/. Unchanged files are left alone. Pictures of the art where it
# is used (header idle and running, icons enlarged) go into the build folder.
# Usage: scripts/make-artwork.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tovi_artwork

# Drawn in software: no display is needed.
"$build/tools/artwork/tovi_artwork" "$here/resources" --previews "$build/artwork-previews"
echo "previews: $build/artwork-previews"
