#!/usr/bin/env bash
# A session saved by release 1.0.0 opens with this build's plug-ins as it was
# saved. Ardour 7, without its window, opens a copy of the fixture
# tests/hosts/ardour/1.0.0-session (made by make-1.0.0-session.sh from 1.0.0's
# package; session-1.0.0.lua says what it holds) with the plug-ins installed
# from this build's package, and each value is read where Ardour keeps it:
# the VST3's controls as Ardour reports them, each automation list's events,
# every port's connections, and the plug-in's own state, which Ardour saves
# as a preset of each format. Then each track is rendered, and libltc
# decodes the timecode each note and each automated change starts.
#
# Usage: ardour-1.0.0-session.sh PACKAGE_ROOT WORK_FOLDER SEGMENT_CHECKER LV2_PRESET_TOOL VST3_PRESET_TOOL
set -euo pipefail

root="$1"
work="$2"
checker="$3"
lv2_tool="$4"
vst3_tool="$5"

source "$(dirname "$0")/ardour/environment.sh"
ardour_script="$here/session-1.0.0.lua"

# The folder keeps the session's name: Ardour finds the MIDI files under
# interchange/<folder name>/.
session="$work/ltc-1.0.0"
cp -r "$here/1.0.0-session" "$session"
mapfile -t slots < <(grep -v '^#' "$here/1.0.0-preset-slots.txt")

lv2_folder="$root/usr/lib/lv2"
vst3_folder="$root/usr/lib/vst3"
export LV2_PATH="$lv2_folder:$HOME/.lv2"
export VST3_PATH="$vst3_folder"
scan_vst3 "$vst3_folder"

run_ardour open.log open "$session" "$vst3_folder"

# Compares lists of numbers (or of POSITION=NUMBER) item by item, NUMBER in
# the expected list possibly a fraction; float values pass within 1e-6.
same_values()
{
    awk -v actual="$1" -v expected="$2" 'BEGIN {
        n = split (actual, a, " ")
        if (n != split (expected, e, " ")) exit 1
        for (i = 1; i <= n; ++i) {
            parts = split (a[i], av, "=")
            if (parts != split (e[i], ev, "=") || (parts == 2 && av[1] != ev[1])) exit 1
            want = ev[parts]
            if (split (want, f, "/") == 2) want = f[1] / f[2]
            if (av[parts] - want > 1e-6 || want - av[parts] > 1e-6) exit 1
        }
    }'
}

for expected in "LV2 urn:tovi-software:ltc-generator" "VST3 ABCDEF019182FAEB546F766954764C67"; do
    [ "$(result open.log "plugin ${expected%% *}")" = "${expected#* }" ] \
        || fail "the ${expected%% *} track holds $(result open.log "plugin ${expected%% *}"), not ${expected#* }"
done

# Ardour keeps a VST3's parameter values as the 0 ... 1 that VST3 hosts hand
# over: 1.0.0's value divided by 1.0.0's range. (Point IN Frames and Timecode
# Preset read their automation at the start: 12 and manual.)
for expected in Point_IN_Hours=7/23 Point_IN_Minutes=8/59 Point_IN_Seconds=9/59 Point_IN_Frames=12/24 \
                LTC_Run=1 Timecode_Preset=0 Expected_Host_Sample_Rate=2/2; do
    name="${expected%=*}"
    value="$(result open.log "control VST3 $name")"
    same_values "$value" "${expected#*=}" || fail "the VST3's $name reads $value, not ${expected#*=}"
done

# The automation as saved, stepping, in play: the LV2's in the parameters'
# own units, the VST3's as 0 ... 1 of 1.0.0's ranges (0 ... 24 and 0 ... 127).
while read -r format name events; do
    line="$(result open.log "automation $format $name")"
    [[ "$line" == "play discrete "* ]] || fail "$format $name's automation is $line, not stepping in play"
    same_values "${line#play discrete }" "$events" \
        || fail "$format $name's automation holds ${line#play discrete }, not $events"
done <<'EOF'
LV2 Point_IN_Frames 0=12 192000=24
LV2 Timecode_Preset 0=0 384000=2 576000=127
VST3 Point_IN_Frames 0=12/24 192000=24/24
VST3 Timecode_Preset 0=0 384000=2/127 576000=127/127
EOF

# Every port of the tracks and the master's outputs, each with what it was
# connected to, and no others.
connections="$(grep '^RESULT connections ' open.log | sed 's/^RESULT connections //')"
expected_connections="$(cat <<'EOF'
Timecode LV2/midi_in 1 -> ardour:x-virtual-keyboard
Timecode LV2/audio_out 1 -> ardour:Master/audio_in 1
Timecode LV2/audio_out 2 -> ardour:Master/audio_in 2
Timecode LV2/midi_out 1 -> nothing
Timecode VST3/midi_in 1 -> ardour:x-virtual-keyboard
Timecode VST3/audio_out 1 -> ardour:Master/audio_in 1
Timecode VST3/audio_out 2 -> ardour:Master/audio_in 2
Timecode VST3/midi_out 1 -> nothing
Master/audio_out 1 -> system:playback_1
Master/audio_out 2 -> system:playback_2
EOF
)"
[ "$connections" = "$expected_connections" ] \
    || fail "the connections came back as"$'\n'"$connections"$'\n'"not"$'\n'"$expected_connections"

# The plug-in's own state, as Ardour saved it into a preset of each format:
# every value in its own units, all 127 slots.
point_in="07:08:09:12"
lv2_preset="$(result open.log "preset LV2")"
lv2_preset="$(sed 's/%20/ /g' <<<"${lv2_preset#file://}")"
"$lv2_tool" check "$lv2_preset" "$point_in" 0 RATE_EXPECT=2 "${slots[@]}"
[ "$(result open.log "preset VST3")" = "VST3-S:ABCDEF019182FAEB546F766954764C67:reopened" ] \
    || fail "the VST3 preset is $(result open.log "preset VST3")"
# The VST3's Point IN Frames is the one value that reads differently: Ardour
# keeps it as 0.5 (12 of 1.0.0's 0 ... 24), which in today's 0 ... 29 is 14.5,
# and the plug-in rounds that half to the even 14. Its automation's 1.0 (24)
# is 29 now, which 25 fps sends as its last frame, 24, as before.
vst3_point_in="07:08:09:14"
"$vst3_tool" check "$HOME/.vst3/presets/TOVI-SOFTWARE/Tovi LTC Generator/reopened.vstpreset" "$vst3_point_in" 1 \
    RATE_EXPECT=2 "${slots[@]}"

# The renders. Automated, Point IN Frames is 12 until 4 s and 24 after it;
# Timecode Preset selects slot 2 from 8 s and slot 127 from 12 s.
slot2="${slots[1]#*=}"
slot127="${slots[126]#*=}"
# The LV2, LTC Run off: each note's own samples, silence between them.
"$checker" "$(result open.log "render LV2 left")" "$(result open.log "render LV2 right")" \
    "48000-144000@$point_in" "240000-336000@07:08:09:24" "432000-528000@$slot2" "624000-720000@$slot127"
# The VST3, LTC Run on: the plug-in has run since the session was opened, so
# the render begins in running LTC; every note and every automated change
# starts it over. Ardour hands automation over once per processing block (a
# bounce renders blocks of 8192 samples), with the sample it belongs to, and
# JUCE's VST3 wrapper applies it at the start of the block: a change starts
# the code over within a block of its point.
block=8192
change() { echo "$(($1 - block))~$(($1 + block))"; }
"$checker" "$(result open.log "render VST3 left")" "$(result open.log "render VST3 right")" \
    "0-48000@running" "48000-$(change 192000)@$vst3_point_in" "$(change 192000)-240000@07:08:09:24" \
    "240000-$(change 384000)@07:08:09:24" "$(change 384000)-432000@$slot2" \
    "432000-$(change 576000)@$slot2" "$(change 576000)-624000@$slot127" "624000-768000@$slot127"
