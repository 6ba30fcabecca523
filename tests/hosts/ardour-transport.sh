#!/usr/bin/env bash
# The transport rule in Ardour, in real time: Ardour on a JACK server of the
# test's own (dummy driver: no sound card) plays the session's MIDI region of
# three notes (1 s, 5 s and 9 s, two seconds each) through the LV2 plug-in
# installed from the package, while jack_capture records the track's outputs.
# The transport stops six seconds in, while the second note is held: the
# first note's LTC is whole, the second one's ends at the stop, and nothing
# follows, though the recording runs on past where the third note would
# have ended.
#
# Usage: ardour-transport.sh PACKAGE_ROOT WORK_FOLDER SEGMENT_CHECKER
set -euo pipefail

root="$1"
work="$2"
checker="$3"

source "$(dirname "$0")/ardour/environment.sh"

rate=48000
period=256
point_in="10:20:30:12"
# Where the third note (9 s to 11 s) would have ended.
third_note_end=$((11 * rate))
plugin_folder="$root/usr/lib/lv2"
export LV2_PATH="$plugin_folder"

# A server name of our own, so that tests running side by side never meet,
# and no client may start a server behind our back.
export JACK_DEFAULT_SERVER="tovi-ardour-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1

source "$here/../jack/processes.sh"

take_jack_turn 240

start_jack_and_ardour "$here/ltc-session.lua" transport "$work/session" LV2 "$plugin_folder" flag="$work/go"

# The track's outputs, as Ardour names its ports on the server.
mapfile -t outputs < <(jack_lsp | grep "^ardour:Timecode/audio_out [12]$")
[ ${#outputs[@]} -eq 2 ] || fail "Ardour's track outputs are not on the server: $(jack_lsp | xargs)"

jack_capture -dc -ns -p "${outputs[0]}" -p "${outputs[1]}" capture.wav >capture.log 2>&1 &
pids+=($!)
capture_pid=$!
wait_until 20 "$capture_pid" connected "${outputs[0]}" jack_capture || fail "jack_capture did not connect"
wait_until 20 "$capture_pid" connected "${outputs[1]}" jack_capture || fail "jack_capture did not connect"

touch "$work/go"
wait_until 120 "$ardour_pid" logged ardour.log done || fail "Ardour did not play and stop the session"
wait "$ardour_pid" || fail "ardour7-lua failed"

# jack_capture writes the end of its file when interrupted.
kill -INT "$capture_pid"
deadline=$((SECONDS + 20))
while kill -0 "$capture_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "jack_capture did not finish"
    sleep 0.1
done
wait "$capture_pid" || true

requested="$(result ardour.log stop_requested)"
stopped="$(result ardour.log stopped)"
echo "stop asked for at sample $requested, transport stopped at $stopped"

# The second note's LTC ends where the transport stopped: not before the stop
# was asked for, and within two periods of where the transport came to rest.
# The recording must go on past the third note's end, silent.
"$checker" --relative --through "$third_note_end" capture.wav "48000-144000@$point_in" \
    "240000-${requested}~$((stopped + 2 * period))@$point_in"
