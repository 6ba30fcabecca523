#!/usr/bin/env bash
# Starts the standalone application. It first checks for a display, then
# installs what is missing and builds, in Release, the application alone.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# JUCE draws on Linux through X11; a Wayland desktop offers X11 through
# XWayland, which sets DISPLAY.
if [ -z "${DISPLAY:-}" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        cat >&2 <<MSG
Tovi LTC Generator needs an X11 display, and this Wayland session offers none (DISPLAY is not set).
Turn on XWayland in your desktop's settings, or log in to an X11 session, and start it again.
MSG
    else
        cat >&2 <<MSG
Tovi LTC Generator needs a graphical desktop, and no display was found (DISPLAY is not set).
Start it from a desktop session, or over SSH with X forwarding (ssh -X).
MSG
    fi
    exit 1
fi

if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then
    cat >&2 <<MSG
Tovi LTC Generator cannot open the display $DISPLAY: no X server answers there.
Start it from a desktop session, or check DISPLAY.
MSG
    exit 1
fi

TOVI_BUILD_TARGET=ToviLtcGenerator_Standalone "$here/scripts/build.sh" "$here/build"

exec "$here/build/src/ToviLtcGenerator_artefacts/Release/Standalone/Tovi LTC Generator" "$@"
