#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv on a JACK server of its own (dummy
# driver: no sound card needed), plays a looping MIDI note into it with
# jack_midiseq, records its two outputs with jack_capture and checks that
# every note sent the LTC of the Point IN from the note's sample on.
# Everything started here is stopped again, also when a step fails.
#
# Usage: lv2-jalv-midi-run.sh BUNDLE.lv2 CHECKER WORK_FOLDER [SANITIZER_RUNTIME]
# In a sanitizer build the plug-in needs the sanitizer's runtime library,
# which jalv, not being instrumented, must then load first.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
lv2_folder="$(dirname "$1")"
checker="$2"
work="$3"
sanitizer_runtime="${4:-}"

uri="urn:tovi-software:ltc-generator"
rate=48000
loop_samples=96000   # the sequencer repeats every 2 s ...
note_start=1000      # ... presses the note inside a block, not at its start ...
note_samples=72000   # ... and holds it for 1.5 s
# The recording starts before the sequencer is connected, so its first note
# is whole, and goes on for six loops after that, counted in recorded
# samples, however long a busy machine took to get there: at least three
# whole notes. Where it ends inside the loop is left to chance; the check
# holds wherever that is.
loops_recorded=6
bytes_per_sample_frame=8 # jack_capture writes two channels of 32-bit float
point_in="05:00:00:00"

# A server name of our own, so that tests running side by side never meet,
# and no client may start a server behind our back.
export JACK_DEFAULT_SERVER="tovi-lv2-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$lv2_folder:/usr/lib/lv2"
# No display, whatever X servers other programs start: without DISPLAY,
# JUCE inside the plug-in would try :0.0, and an X server that vanished from
# there would take jalv with it.
export DISPLAY=":none"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

source "$here/jack/processes.sh"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Sync mode: the server waits for every client in every cycle, so a busy
# machine delays the dummy clock instead of dropping a client's audio.
# JACK allows only a few servers on a machine at once: while others' tests
# hold them all, this one waits for a free place instead of failing.
take_jack_turn 240
deadline=$((SECONDS + 120))
while :; do
    jackd -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 256 >jackd.log 2>&1 &
    jackd_pid=$!
    wait_until 20 "$jackd_pid" port_exists system:playback_1 && break
    kill -0 "$jackd_pid" 2>/dev/null && fail "the JACK server did not come up"
    wait "$jackd_pid" 2>/dev/null || true
    grep -q "Too many servers already active" jackd.log && [ "$SECONDS" -lt "$deadline" ] ||
        fail "the JACK server did not come up"
    sleep 2
done
pids+=("$jackd_pid")

# jalv reads commands from its standard input and quits at its end: a FIFO
# that this script holds open keeps it running until the teardown.
mkfifo jalv.in
exec 3<>jalv.in
host_environment=()
if [ -n "$sanitizer_runtime" ]; then
    # Leaks of jalv's own are not ours to report.
    host_environment=(LD_PRELOAD="$sanitizer_runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0")
fi
env "${host_environment[@]}" jalv -n tovi "$uri" <jalv.in >jalv.log 2>&1 3>&- &
pids+=($!)
jalv_pid=$!
wait_until 30 "$jalv_pid" port_exists tovi:audio_out_2 || fail "jalv did not load the plug-in"
port_exists tovi:in || fail "jalv offers no MIDI input for the plug-in"
echo controls >&3

# A duration far beyond what is needed: without one jack_capture would
# stop at the end of its standard input.
jack_capture -d 600 -dc -p tovi:audio_out_1 -p tovi:audio_out_2 capture.wav >capture.log 2>&1 3>&- &
pids+=($!)
capture_pid=$!
wait_until 20 "$capture_pid" connected tovi:audio_out_1 jack_capture || fail "jack_capture did not connect"
wait_until 20 "$capture_pid" connected tovi:audio_out_2 jack_capture || fail "jack_capture did not connect"

jack_midiseq notes "$loop_samples" "$note_start" 60 "$note_samples" >midiseq.log 2>&1 3>&- &
pids+=($!)
wait_until 20 "$!" port_exists notes:out || fail "jack_midiseq did not come up"
jack_connect notes:out tovi:in || fail "cannot connect the sequencer to the plug-in"

recorded_bytes() { stat -c %s capture.wav 2>/dev/null || echo 0; }
enough_bytes=$(($(recorded_bytes) + loops_recorded * loop_samples * bytes_per_sample_frame))
deadline=$((SECONDS + 120))
while [ "$(recorded_bytes)" -lt "$enough_bytes" ]; do
    kill -0 "$capture_pid" 2>/dev/null || fail "jack_capture ended early"
    [ "$SECONDS" -lt "$deadline" ] || fail "jack_capture recorded too little"
    sleep 0.2
done

# Ctrl-C ends a recording, which jack_capture then completes on disk.
kill -INT "$capture_pid"
deadline=$((SECONDS + 30))
while kill -0 "$capture_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "jack_capture did not finish"
    sleep 0.2
done
wait "$capture_pid" || fail "jack_capture failed"

# Closing the FIFO makes jalv quit cleanly; then its output is complete.
exec 3>&-
deadline=$((SECONDS + 20))
while kill -0 "$jalv_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "jalv did not quit at the end of its input"
    sleep 0.1
done
wait "$jalv_pid" || fail "jalv failed"

# The host sees the twelve parameters.
for id in HOURS MINUTES SECONDS FRAMES RUN PRESET RATE_EXPECT FRAME_RATE LEVEL USER_BITS MODE STOPPED; do
    grep -q "^\(> \)*tovi_software_ltc_generator_${id} = " jalv.log || fail "jalv does not list the parameter $id"
done
[ "$(grep -c "tovi_software_ltc_generator_[A-Z_]* = " jalv.log)" -eq 12 ] || fail "jalv lists other parameters than the twelve"

"$checker" capture.wav "$point_in" "$note_samples" "$loop_samples" 3
