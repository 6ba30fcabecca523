#!/usr/bin/env bash
# Ardour 7, without its window, with the plug-in installed from the package:
# a MIDI track holding the plug-in and a region of three notes (1 s, 5 s and
# 9 s, two seconds each) is rendered; libltc decodes LTC on each note's own
# samples and silence between them. With the LV2, a preset fills preset slots
# and Timecode Preset, automated, selects one per note. The session is saved
# with LTC Run on, closed and opened again: the plug-in's values come back,
# its state (LV2: saved by Ardour as a preset) holds the same slots, and a
# second render runs LTC throughout, starting over at every note and every
# change of preset.
#
# Usage: ardour-session.sh LV2|VST3 PACKAGE_ROOT WORK_FOLDER SEGMENT_CHECKER PRESET_STATE_TOOL
set -euo pipefail

format="$1"
root="$2"
work="$3"
checker="$4"
state_tool="$5"

source "$(dirname "$0")/ardour/environment.sh"

point_in="10:20:30:12"
# Filled preset slots. The automation selects slot 2 for the second note and
# slot 127 for the third; slot 127 also runs through midnight.
slots=(1=01:00:00:00 2=02:30:15:10 64=12:34:56:07 127=23:59:59:24)
slot2="02:30:15:10"
slot127="23:59:59:24"

case "$format" in
    LV2)
        # Only the package's bundle and the user's presets: no other LV2
        # plug-ins of the machine.
        plugin_folder="$root/usr/lib/lv2"
        export LV2_PATH="$plugin_folder:$HOME/.lv2"
        "$state_tool" write "$HOME/.lv2/tovi-cues.lv2" Cues "${slots[@]}"
        preset=(preset=Cues)
        second="$slot2"
        third="$slot127"
        ;;
    VST3)
        # Ardour adds VST3_PATH to the folders it looks in, and without its
        # window loads only the plug-ins its scanner has described in its cache.
        plugin_folder="$root/usr/lib/vst3"
        export VST3_PATH="$plugin_folder"
        export LV2_PATH="$HOME/.lv2"
        scan_vst3 "$plugin_folder"
        preset=()
        second="$point_in"
        third="$point_in"
        ;;
    *)
        fail "unknown plug-in format $format"
        ;;
esac

run_ardour create.log create "$work/session" "$format" "$plugin_folder" "${preset[@]}"
echo "Ardour loaded $(result create.log plugin)"

# LTC Run off: each note sends LTC from its own sample for as long as it is
# held, from the time the automated Timecode Preset selects.
"$checker" "$(result create.log first_left)" "$(result create.log first_right)" \
    "48000-144000@$point_in" "240000-336000@$second" "432000-528000@$third"

run_ardour reopen.log reopen "$work/session" "$format" "$plugin_folder"

if [ "$format" = VST3 ]; then
    # Ardour keeps a VST3 plug-in's parameters in the session and shows them.
    for expected in Point_IN_Hours=10 Point_IN_Minutes=20 Point_IN_Seconds=30 Point_IN_Frames=12 LTC_Run=1; do
        name="${expected%=*}"
        [ "$(result reopen.log "value $name")" = "${expected#*=}" ] \
            || fail "after reopening, $name is $(result reopen.log "value $name"), not ${expected#*=}"
    done
else
    # Ardour 7 neither keeps nor shows the values of LV2 parameters of this
    # kind (patch messages); the plug-in's own state carries them. Ardour
    # saves that state as a preset, which must hold everything.
    [ "$(result reopen.log automation)" = "play discrete 3" ] \
        || fail "Timecode Preset's automation came back as $(result reopen.log automation), not \"play discrete 3\""
    saved="$(result reopen.log preset)"
    saved="$(sed 's/%20/ /g' <<<"${saved#file://}")"
    "$state_tool" check "$saved" "$point_in" 1 "${slots[@]}"
fi

# LTC Run on: the plug-in has run since the session was opened, so the
# render begins in running LTC; every note starts it over on its own sample.
# With the LV2, so does each change of Timecode Preset (4 s and 8 s): Ardour
# hands automated LV2 parameters to the plug-in once per processing block,
# which it reads once per block, so the LTC starts over within the block
# after the change (a bounce renders blocks of 8192 samples).
if [ "$format" = LV2 ]; then
    block=8192
    change1="192000~$((192000 + block))"
    change2="384000~$((384000 + block))"
    segments=("0-48000@running" "48000-$change1@$point_in" "$change1-240000@$slot2" "240000-$change2@$slot2"
              "$change2-432000@$slot127" "432000-576000@$slot127")
else
    segments=("0-48000@running" "48000-240000@$point_in" "240000-432000@$point_in" "432000-576000@$point_in")
fi
"$checker" "$(result reopen.log second_left)" "$(result reopen.log second_right)" "${segments[@]}"
