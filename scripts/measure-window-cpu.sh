#!/usr/bin/env bash
# How much CPU the standalone application takes with its window open, idle and
# sending LTC, beside a JUCE window that never repaints (the framework's own
# floor). Everything runs on an X server (Xvfb) of its own and, for each JACK
# period asked for, a JACK server (dummy driver, 48 kHz) and a home folder of
# its own.
#
# Usage: scripts/measure-window-cpu.sh [application] [seconds per span]
# The application defaults to the Release build in build/, the still window to
# build/bench/tovi_still_window (STILL_WINDOW=none leaves it out); a span lasts
# 8 seconds unless told. PERIODS="256 1024" (the default) lists the JACK
# periods, PAIRS=5 how many idle / running pairs are measured at each: the
# spans alternate, idle then running, and each figure printed is the median
# over the pairs. The shared machines these figures come from are noisy, and
# alternating spans meet the same load.
#
# Printed for each period: the application and each of its threads, the still
# window and the X server, as a share of one core, idle and running, and the
# difference. RAW=1 also prints every span's figures.
#
# JUCE's window follows the display's vertical blank: it wakes the message
# thread once per refresh of the display it is on, whatever it draws. By
# default the X server here is set up as a desktop's is: one screen in a 60 Hz
# mode, and the work area that a window manager announces (JUCE reads the rate
# only where there is one). DISPLAY_HZ=144 (or any rate) sets another mode;
# DISPLAY_HZ=none leaves Xvfb as it comes, with no rate at all, where JUCE
# falls back to 100 Hz.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
app="${1:-$build/src/ToviLtcGenerator_artefacts/Release/Standalone/Tovi LTC Generator}"
seconds="${2:-8}"
title="Tovi LTC Generator"
stillWindow="${STILL_WINDOW:-$build/bench/tovi_still_window}"
periods="${PERIODS:-256 1024}"
pairs="${PAIRS:-5}"
displayHz="${DISPLAY_HZ:-60}"

for tool in Xvfb xrandr xprop jackd jack_wait jack_capture xdotool od; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
[ -x "$app" ] || { echo "no application at $app: run scripts/build.sh" >&2; exit 1; }
if [ "$stillWindow" != none ] && [ ! -x "$stillWindow" ]; then
    echo "no still window at $stillWindow: build tovi_still_window, or STILL_WINDOW=none" >&2
    exit 1
fi

work="$(mktemp -d)"
pids=()
stopProcess()
{
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup()
{
    for (( i = ${#pids[@]} - 1; i >= 0; i-- )); do
        stopProcess "${pids[i]}"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given. It
# must not reset when the set-up commands below disconnect.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xserver=$!
pids+=("$xserver")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

if [ "$displayHz" != none ]; then
    # A mode with the timing of a 1280 x 1024 monitor at the rate asked for,
    # and the work area as a window manager sets it.
    clock="$(awk -v hz="$displayHz" 'BEGIN { printf "%.3f", 1688 * 1066 * hz / 1e6 }')"
    xrandr --newmode tovi "$clock" 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    xrandr --addmode screen tovi
    xrandr --output screen --mode tovi
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1280, 1024"
    rate="$(xrandr | awk '/\*/ { sub(/\*.*/, "", $2); print $2 }')"
    echo "display: 1280 x 1024 at $rate Hz"
else
    echo "display: Xvfb with no refresh rate (JUCE's window falls back to 100 Hz)"
fi
echo "spans of $seconds s, median of $pairs idle / running pairs; load average $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"

waitForWindow()
{
    local name="$1" found=""
    for _ in $(seq 300); do
        found="$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1 || true)"
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# User and system time (fields 14 and 15 of /proc/PID/stat), read after the
# command name, which may hold spaces.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
ticksPerSecond="$(getconf CLK_TCK)"

# Every figure of one moment, one "name ticks" a line: the application and
# each of its threads, the still window and the X server.
snapshot()
{
    local task name
    echo "application $(ticks "$application")"
    for task in /proc/"$application"/task/*; do
        # The process's first thread is the message thread.
        if [ "${task##*/}" = "$application" ]; then name=message_thread; else name="$(tr ' ' _ <"$task/comm")"; fi
        printf '%s %s\n' "$name-${task##*/}" "$(sed 's/^.*) //' "$task/stat" | awk '{ print $12 + $13 }')"
    done | sort
    [ -n "$still" ] && echo "still-window $(ticks "$still")"
    echo "X-server $(ticks "$xserver")"
}

# Appends each figure's share of one core over one span to the spans file:
# "period kind pair order name share".
span()
{
    local kind="$1" pair="$2" start end
    snapshot >"$work/before"
    start="$(date +%s.%N)"
    sleep "$seconds"
    snapshot >"$work/after"
    end="$(date +%s.%N)"
    # A thread that began during the span counts from nothing.
    awk -v period="$period" -v kind="$kind" -v pair="$pair" -v hz="$ticksPerSecond" -v t0="$start" -v t1="$end" \
        'NR == FNR { before[$1] = $2; next }
         { printf "%s %s %s %d %s %.3f\n", period, kind, pair, FNR, $1, 100 * ($2 - before[$1]) / hz / (t1 - t0) }' \
        "$work/before" "$work/after" >>"$work/spans"
}

clickRun()
{
    # RUN / STOP sits at 440, 277 (180 x 32) in the editor, below JUCE's own
    # 26-pixel title bar and inside its 1-pixel frame; the pointer leaves it
    # afterwards, so that the button is not drawn as hovered.
    xdotool mousemove --window "$window" $((1 + 440 + 90)) $((1 + 26 + 277 + 16)) click 1
    xdotool mousemove --window "$window" 5 200
}

export JACK_NO_START_SERVER=1
# The application's JACK client would take the sockets of a test's client of
# the same name: wait while a test run on this machine has its turn.
source "$here/tests/hosts/jack/turn.sh"
take_jack_turn 600

still=""
if [ "$stillWindow" != none ]; then
    "$stillWindow" >"$work/still.log" 2>&1 &
    still=$!
    pids+=("$still")
    [ -n "$(waitForWindow "Tovi still window")" ] || { echo "the still window did not appear" >&2; exit 1; }
fi

: >"$work/spans"
for period in $periods; do
    export JACK_DEFAULT_SERVER="tovi-cpu-$$-$period"
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
    jackServer=$!
    pids+=("$jackServer")
    jack_wait --wait --timeout 20 >/dev/null 2>&1 || { echo "the JACK server did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

    # A settings file that makes the JACK server the sound card.
    export HOME="$work/home-$period" XDG_CONFIG_HOME="$work/home-$period/.config"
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
    window="$(waitForWindow "$title")"
    [ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/app.log" >&2; exit 1; }

    # Let start-up settle: the window's first paint, the device opening.
    sleep 3

    for pair in $(seq "$pairs"); do
        span idle "$pair"
        clickRun
        sleep 1

        if [ "$pair" = 1 ]; then
            # Half a second of what the application sends: LTC is never silent for long.
            jack_capture --disable-console --no-stdin --recording-time 0.5 --port "$title:out_1" "$work/sent.wav" \
                >"$work/capture.log" 2>&1 || true
            if [ "$(od -An -v -tx1 -j 1024 "$work/sent.wav" 2>/dev/null | tr -d ' 0\n' | wc -c)" -eq 0 ]; then
                echo "the click on RUN / STOP did not start LTC" >&2
                exit 1
            fi
        fi

        span running "$pair"
        clickRun
        sleep 1
    done

    stopProcess "$application"
    stopProcess "$jackServer"
done

[ -n "${RAW:-}" ] && cat "$work/spans"

# The medians, one table per period. A thread is named by its name and id;
# the X server's figure includes what it does for the still window.
awk '
    function median (list,    n, values, i, j, t)
    {
        n = split (list, values, " ")
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && values[j - 1] + 0 > values[j] + 0; --j)
                { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    {
        key = $1 SUBSEP $5
        if (!(key in order)) { order[key] = $4; names[$1] = names[$1] " " $5 }
        shares[key, $2] = shares[key, $2] " " $6
        if (!($1 in seen)) { seen[$1] = 1; periodList[++numPeriods] = $1 }
    }
    END {
        for (p = 1; p <= numPeriods; ++p)
        {
            period = periodList[p]
            printf "\nJACK period %s frames (48 kHz)     idle %%   running %%   difference\n", period
            n = split (substr (names[period], 2), list, " ")
            for (i = 1; i <= n; ++i)
            {
                key = period SUBSEP list[i]
                idle = median (shares[key, "idle"]); running = median (shares[key, "running"])
                indent = list[i] ~ /^(application|still-window|X-server)$/ ? "  " : "      "
                printf "%s%-" (32 - length (indent)) "s %7.2f   %7.2f   %+7.2f\n", indent, list[i], idle, running, running - idle
            }
        }
    }' "$work/spans"
