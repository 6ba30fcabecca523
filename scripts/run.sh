#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the standalone application.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

"$here/scripts/build.sh" "$here/build"

app="$here/build/src/ToviLtcGenerator_artefacts/Release/Standalone/Tovi LTC Generator"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
Tovi LTC Generator needs a graphical desktop, and no display was found (DISPLAY is not set).
Start it from a desktop session, or over SSH with X forwarding (ssh -X). The build is ready:
  "$app"
MSG
    exit 1
fi

exec "$app" "$@"
