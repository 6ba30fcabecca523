#!/usr/bin/env bash
# Every frame rate in Ardour 7, without its window, with the plug-ins
# installed from the package: a MIDI track for each format, the plug-in as
# its instrument, and a region of a short note and a long one. For each run
# the plug-in gets its Frame Rate, Point IN and Output Level (the VST3 as the
# 0 ... 1 of VST3 hosts: Frame Rate's index / 5), and the track is rendered
# around one note: with the LV2, each rate holds the long note, ten minutes;
# with the VST3, the short one, seven seconds. tovi_check_ltc_rate proves
# each render: the LTC starts on the note's first sample at the expected
# label, after silence, runs at the rate's real speed with the rate's
# counting and drop-frame flag, leaves out just the labels listed, ends with
# the note, and tovi-ltc check (the package's) reads the same rate, flag,
# first label, level and continuity.
#
# Usage: ardour-frame-rates.sh PACKAGE_ROOT WORK_FOLDER RATE_CHECKER
set -euo pipefail

root="$1"
work="$2"
checker="$3"

source "$(dirname "$0")/ardour/environment.sh"
ardour_script="$here/frame-rates.lua"

rate=48000
tovi_ltc="$root/usr/bin/tovi-ltc"
[ -x "$tovi_ltc" ] || fail "the package has no $tovi_ltc"

lv2_folder="$root/usr/lib/lv2"
vst3_folder="$root/usr/lib/vst3"
export LV2_PATH="$lv2_folder"
export VST3_PATH="$vst3_folder"
scan_vst3 "$vst3_folder"

# The renders are large (a ten-minute note is 230 MB of float samples): each
# goes once it has passed, and a failed run keeps only the one that failed.
checking=""
clean_up()
{
    local status=$?
    [ "$status" -eq 0 ] && return
    find "$work/session" -name '*.wav' 2>/dev/null | while read -r file; do
        case "$file" in "$checking"%[LR].wav) ;; *) rm -f "$file" ;; esac
    done
    keep_failed_work
}
trap clean_up EXIT

# Drop-frame leaves out frames 00 and 01 of every minute but the tenth.
left_out()
{
    local list=() minute
    for minute in "$@"; do
        list+=("$minute:00:00" "$minute:00:01")
    done
    local IFS=,
    echo "${list[*]}"
}

# NAME FORMAT RATE POINT_IN LEVEL NOTE | FIRST_LABEL PEAK LEFT_OUT
# LEVEL and PEAK "-" for the default, amplitude 0.5 exactly. NOTE: short
# (seven seconds) or long (602 s). A Point IN frames of 27 is a label that
# 24 fps lacks: it sends that second's last frame, 23. A long note from
# 00:00:59:00 at 29.97 DF crosses the minutes 1 to 11, a short one from
# 00:09:59:00 the tenth.
runs="$(cat <<EOF
lv2-23976   LV2  0 13:29:59:20 -   long  | 13:29:59:20 -      -
lv2-24      LV2  1 13:29:59:27 -   long  | 13:29:59:23 -      -
lv2-25      LV2  2 13:29:59:20 -18 long  | 13:29:59:20 0.1259 -
lv2-2997df  LV2  3 00:00:59:00 -   long  | 00:00:59:00 -      $(left_out 00:01 00:02 00:03 00:04 00:05 00:06 00:07 00:08 00:09 00:11)
lv2-df10    LV2  3 00:09:59:00 -   short | 00:09:59:00 -      -
lv2-2997    LV2  4 13:29:59:20 -   long  | 13:29:59:20 -      -
lv2-30      LV2  5 13:29:59:27 -   long  | 13:29:59:27 -      -
vst3-23976  VST3 0 13:29:59:20 -   short | 13:29:59:20 -      -
vst3-24     VST3 1 13:29:59:27 -   short | 13:29:59:23 -      -
vst3-25     VST3 2 13:29:59:20 -18 short | 13:29:59:20 0.1259 -
vst3-2997df VST3 3 00:00:59:00 -   short | 00:00:59:00 -      $(left_out 00:01)
vst3-df10   VST3 3 00:09:59:00 -   short | 00:09:59:00 -      -
vst3-2997   VST3 4 13:29:59:20 -   short | 13:29:59:20 -      -
vst3-30     VST3 5 13:29:59:27 -   short | 13:29:59:27 -      -
EOF
)"

arguments=()
while read -r name format choice point_in level note _; do
    arguments+=("$name/$format/$choice/$point_in/$level/$note")
done <<<"$runs"

run_ardour ardour.log "$work/session" "$lv2_folder" "$vst3_folder" "${arguments[@]}"

# Each render starts a second before its note.
while read -r name format choice point_in level note _ first peak skips; do
    read -r _ _ _ left right_file < <(grep "^RESULT render $name " ardour.log) || fail "no render of $name"
    [ "$left" = "${right_file%\%R.wav}%L.wav" ] || fail "the renders of $name are $left and $right_file"
    checking="${left%\%L.wav}"
    options=(--tovi-ltc "$tovi_ltc")
    [ "$peak" = - ] || options+=(--peak "$peak")
    [ "$skips" = - ] || options+=(--left-out "$skips")
    length=7
    if [ "$note" = long ]; then
        length=602
        # The long notes prove the speed over at least ten minutes.
        options+=(--at-least 600)
    fi
    echo "--- $name"
    "$checker" "${options[@]}" "$choice" "$left" "$right_file" "$rate-$(((1 + length) * rate))@$first"
    rm -f "$left" "$right_file"
done <<<"$runs"
