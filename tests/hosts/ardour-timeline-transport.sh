#!/usr/bin/env bash
# Timeline mode in Ardour, in real time: Ardour on a JACK server of the
# test's own (dummy driver: no sound card), a track for each format with the
# plug-in installed from the package following the timeline, the LV2 silent
# while the transport stands, the VST3 sending a still frame. jack_capture
# records the four outputs while timeline.lua rolls from the start, locates
# while rolling, plays a loop range four times, stops halfway through the
# last pass and, a second later, locates while stopped.
# tovi_check_ltc_timeline compares every sample with the stream of the
# timeline: each stretch begins at the position the transport jumped to
# (the start, the locate's target, the loop's start) and ends where it left,
# each loop pass at the loop's end; the LV2 is silent wherever the
# transport stands, the VST3 sends the frame it stands in, from a frame start
# after the locate while stopped the one it moved to.
#
# Usage: ardour-timeline-transport.sh PACKAGE_ROOT WORK_FOLDER TIMELINE_CHECKER
set -euo pipefail

root="$1"
work="$2"
checker="$3"

source "$(dirname "$0")/ardour/environment.sh"

rate=48000
period=256
# Frame Rate's index and Point IN of each track: the LV2 at 29.97 DF from
# 00:00:59:00, across minute 1; the VST3 at 25 fps.
lv2_rate=3
lv2_origin="00:00:59:00"
vst3_rate=2
vst3_origin="10:20:30:12"
lv2_folder="$root/usr/lib/lv2"
vst3_folder="$root/usr/lib/vst3"
export LV2_PATH="$lv2_folder"
export VST3_PATH="$vst3_folder"
scan_vst3 "$vst3_folder"

# A server name of our own, so that tests running side by side never meet,
# and no client may start a server behind our back.
export JACK_DEFAULT_SERVER="tovi-ardour-timeline-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1

source "$here/../jack/processes.sh"

take_jack_turn 240

start_jack_and_ardour "$here/timeline.lua" transport "$work/session" "$lv2_folder" "$vst3_folder" \
    "$lv2_rate/$lv2_origin/0" "$vst3_rate/$vst3_origin/1" flag="$work/go"

# The tracks' outputs, as Ardour names its ports on the server.
outputs=()
for format in LV2 VST3; do
    for channel in 1 2; do
        port="ardour:Timecode $format/audio_out $channel"
        port_exists "$port" || fail "Ardour's output $port is not on the server: $(jack_lsp | xargs)"
        outputs+=(-p "$port")
    done
done

jack_capture -dc -ns "${outputs[@]}" capture.wav >capture.log 2>&1 &
pids+=($!)
capture_pid=$!
for format in LV2 VST3; do
    for channel in 1 2; do
        wait_until 20 "$capture_pid" connected "ardour:Timecode $format/audio_out $channel" jack_capture \
            || fail "jack_capture did not connect"
    done
done

# A second of the transport standing before it rolls.
sleep 1
touch "$work/go"
wait_until 180 "$ardour_pid" logged ardour.log ran_on || fail "Ardour did not play the session through"

# jack_capture writes the end of its file when interrupted.
kill -INT "$capture_pid"
deadline=$((SECONDS + 20))
while kill -0 "$capture_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "jack_capture did not finish"
    sleep 0.1
done
wait "$capture_pid" || true
touch "$work/go-recorded"
wait_until 60 "$ardour_pid" logged ardour.log done || fail "Ardour did not close the session"
wait "$ardour_pid" || fail "ardour7-lua failed"

read -r loop_start loop_end <<<"$(result ardour.log loop)"
locate_requested="$(result ardour.log locate_requested)"
target="$(result ardour.log located)"
loop_requested="$(result ardour.log loop_requested)"
stop_requested="$(result ardour.log stop_requested)"
stopped="$(result ardour.log stopped)"
parked="$(result ardour.log parked)"
echo "locate asked for at $locate_requested, to $target; loop $loop_start to $loop_end asked for at" \
    "$loop_requested; stop asked for at $stop_requested, stopped at $stopped, then moved to $parked"

# Where the transport left a stretch: not before it was asked to, and
# soon after (Ardour acts on a request in its next cycle; the script may be
# held up between reading the position and asking on a loaded machine).
left() { echo "$1~$(($1 + rate / 2))"; }
# Where it went: Ardour 7 starts the first cycle after a locate while
# rolling, and after the locate into the loop, a period before the target,
# and says so to both formats (the VST3 has a position in every block).
went() { echo "$(($1 - period))~$1"; }
# Every pass after the first is the loop range exactly.
loop="play:$loop_start-$loop_end"
last="play:$loop_start-$stop_requested~$((stopped + 2 * period))"
# The second standing still before the roll, and two after the stop: the
# LV2 check starts with the recording; the first moments of the VST3's are
# left out, while jack_capture connects.
skip=$((rate / 10))
through=$rate

echo "--- LV2, silent while the transport stands"
"$checker" --channels 0,1 --through "$through" "$lv2_rate" "$lv2_origin" capture.wav \
    silent "play:0-$(left "$locate_requested")" silent? "play:$(went "$target")-$(left "$loop_requested")" \
    silent? "play:$(went "$loop_start")-$loop_end" "$loop" "$loop" "$last" silent
# Ardour 7 tells a VST3 that it plays, at 0, in the cycle before the roll
# begins (the LV2 hears only of the roll): that cycle may hold a first period
# of the stream from 0.
echo "--- VST3, a still frame while the transport stands"
"$checker" --channels 2,3 --skip "$skip" --through "$through" "$vst3_rate" "$vst3_origin" capture.wav \
    still "play?:0-0~$period" "play:0-$(left "$locate_requested")" still? "play:$(went "$target")-$(left "$loop_requested")" \
    still? "play:$(went "$loop_start")-$loop_end" "$loop" "$loop" "$last" "still:$stopped,$parked"
