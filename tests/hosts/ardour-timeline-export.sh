#!/usr/bin/env bash
# Timeline mode in an Ardour 7 export, with the plug-ins installed from the
# package: timeline.lua makes a session with a track for each format, the
# plug-in following the timeline, and saves a snapshot for each export
# below, with one track playing; ardour7-export exports each snapshot's
# session range through the master bus. tovi_check_ltc_timeline compares
# every sample with the stream of the timeline: the file's first sample is
# the session range's start, each frame begins on its own sample of the
# timeline and carries Point IN advanced by its number.
#
# Usage: ardour-timeline-export.sh PACKAGE_ROOT WORK_FOLDER TIMELINE_CHECKER
set -euo pipefail

root="$1"
work="$2"
checker="$3"

source "$(dirname "$0")/ardour/environment.sh"
ardour_script="$here/timeline.lua"

lv2_folder="$root/usr/lib/lv2"
vst3_folder="$root/usr/lib/vst3"
export LV2_PATH="$lv2_folder"
export VST3_PATH="$vst3_folder"
scan_vst3 "$vst3_folder"

# NAME FORMAT RATE POINT_IN START END: Frame Rate's index, the time at the
# timeline's start, the session range in samples at 48 kHz. From the start,
# ten seconds: at 29.97 DF across minute 1, which has no frames 00 and 01;
# at 25 fps across midnight. From an odd sample, five seconds.
exports="$(cat <<'LIST'
lv2-start   LV2  3 00:00:55:00 0      480000
lv2-later   LV2  0 10:20:30:12 150007 390007
vst3-start  VST3 2 23:59:55:00 0      480000
vst3-later  VST3 5 10:20:30:12 150007 390007
LIST
)"

snapshots=()
while read -r name format choice point_in first last; do
    snapshots+=("$name/$format/$choice/$point_in/$first/$last")
done <<<"$exports"

run_ardour ardour.log export "$work/session" "$lv2_folder" "$vst3_folder" "${snapshots[@]}"

while read -r name format choice point_in first last; do
    echo "--- $name"
    timeout 300 ardour7-export -b float -o "$work/$name.wav" "$work/session" "$name" >"$name.log" 2>&1 \
        || { tail -n 20 "$name.log"; fail "ardour7-export of $name failed"; }
    "$checker" "$choice" "$point_in" "$work/$name.wav" "play:$first-$last"
    # The check tells a stream one sample early or one frame off from this.
    if [ "$name" = lv2-later ]; then
        ! "$checker" "$choice" "$point_in" "$work/$name.wav" "play:$((first - 1))-$((last - 1))" >/dev/null 2>&1 \
            || fail "the check takes the export for one starting a sample earlier"
        ! "$checker" "$choice" "10:20:30:13" "$work/$name.wav" "play:$first-$last" >/dev/null 2>&1 \
            || fail "the check takes the export for one a frame later"
    fi
    rm -f "$work/$name.wav"
done <<<"$exports"
