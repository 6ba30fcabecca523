#!/usr/bin/env bash
# How much CPU the standalone application takes with its window open: idle, then
# sending LTC. It runs on an X server (Xvfb) and a JACK server (dummy driver) of
# its own, with a home folder of its own, and prints the application process's
# CPU time over the measured span as a share of one core. The X server's own
# share is printed beside it: it is paid as well, but by another process.
#
# Usage: scripts/measure-window-cpu.sh [application] [seconds]
# The application defaults to the Release build in build/; seconds to 10. The
# JACK server runs at 48 kHz with periods of 1024 frames (JACK_PERIOD=256 for
# another size).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
app="${1:-$here/build/src/ToviLtcGenerator_artefacts/Release/Standalone/Tovi LTC Generator}"
seconds="${2:-10}"
title="Tovi LTC Generator"

for tool in Xvfb jackd jack_wait jack_capture xdotool od; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
[ -x "$app" ] || { echo "no application at $app: run scripts/build.sh" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup()
{
    for (( i = ${#pids[@]} - 1; i >= 0; i-- )); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xserver=$!
pids+=("$xserver")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

export JACK_DEFAULT_SERVER="tovi-cpu-$$" JACK_NO_START_SERVER=1
# The dummy driver's own period; JACK_PERIOD chooses another.
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "${JACK_PERIOD:-1024}" >"$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait --wait --timeout 20 >/dev/null 2>&1 || { echo "the JACK server did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# A settings file that makes the JACK server the sound card.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME/$title"
cat >"$XDG_CONFIG_HOME/$title/$title.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
XML

"$app" >"$work/app.log" 2>&1 &
application=$!
pids+=("$application")

window=""
for _ in $(seq 300); do
    window="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/app.log" >&2; exit 1; }

# User and system time (fields 14 and 15 of /proc/PID/stat), read after the
# command name, which may hold spaces.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
ticksPerSecond="$(getconf CLK_TCK)"

# Prints the share of one core that each process took over the span.
measure()
{
    local label="$1" appBefore serverBefore start appAfter serverAfter end
    appBefore="$(ticks "$application")"; serverBefore="$(ticks "$xserver")"; start="$(date +%s.%N)"
    sleep "$seconds"
    appAfter="$(ticks "$application")"; serverAfter="$(ticks "$xserver")"; end="$(date +%s.%N)"
    awk -v label="$label" -v a="$((appAfter - appBefore))" -v x="$((serverAfter - serverBefore))" \
        -v hz="$ticksPerSecond" -v t0="$start" -v t1="$end" \
        'BEGIN { s = t1 - t0; printf "%-8s application %5.2f %% of one core   (X server %5.2f %%) over %.1f s\n", label, 100 * a / hz / s, 100 * x / hz / s, s }'
}

# Let start-up settle: the window's first paint, the device opening.
sleep 3
measure idle

# RUN / STOP sits at 440, 277 (180 x 32) in the editor, below JUCE's own
# 26-pixel title bar and inside its 1-pixel frame.
xdotool mousemove --window "$window" $((1 + 440 + 90)) $((1 + 26 + 277 + 16)) click 1
xdotool mousemove --window "$window" 5 200
sleep 2

# Half a second of what the application sends: LTC is never silent for long.
jack_capture --disable-console --no-stdin --recording-time 0.5 --port "$title:out_1" "$work/sent.wav" \
    >"$work/capture.log" 2>&1 || true
if [ "$(od -An -v -tx1 -j 1024 "$work/sent.wav" 2>/dev/null | tr -d ' 0\n' | wc -c)" -eq 0 ]; then
    echo "the click on RUN / STOP did not start LTC" >&2
    exit 1
fi

measure running
