#!/usr/bin/env bash
# Makes the Ardour 7 session of release 1.0.0 that ardour-1.0.0-session.sh
# opens (tests/hosts/ardour/1.0.0-session): 1.0.0's package is packed and
# unpacked into a scratch root, Ardour loads its LV2 and VST3 from there
# (session-1.0.0.lua says what the session holds) and saves the session, and
# the files Ardour needs to open it again are copied out.
#
# The preset slots are those of 1.0.0-preset-slots.txt, written by 1.0.0's own
# preset tool into an LV2 preset, which the LV2 loads. The VST3 gets the same
# state another way: Ardour 7.3 hangs when it loads a VST3 preset into a
# plug-in that, as JUCE's do, asks it to reread the parameters while the
# preset loads (it waits for a lock it holds itself). It loads a VST3's state
# without a hang only from a session. So Ardour first saves the session with
# the two tracks, the VST3's state in that file is replaced by the preset's,
# and Ardour opens the session, sets everything else up and saves it again:
# the VST3's state in the fixture is what 1.0.0's plug-in wrote.
#
# Usage: make-1.0.0-session.sh BUILD_1_0_0 TOOLS_BUILD OUTPUT_FOLDER
#   BUILD_1_0_0    a build of the tag v1.0.0, made outside this checkout:
#                    git worktree add --detach /tmp/v1.0.0 v1.0.0
#                    scripts/build.sh /tmp/v1.0.0/build
#   TOOLS_BUILD    a build of this checkout, for tovi_vst3_preset_state,
#                  which 1.0.0 does not have
#   OUTPUT_FOLDER  where the session goes (replaced)
set -euo pipefail

build="$(cd "$1" && pwd)"
tools="$(cd "$2" && pwd)"
output="$(mkdir -p "$3" && cd "$3" && pwd)"
source_folder="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d /tmp/tovi-1.0.0-session.XXXXXX)"
source "$source_folder/environment.sh"
trap 'status=$?; [ "$status" -eq 0 ] || keep_failed_work; rm -rf "$work"; exit "$status"' EXIT
ardour_script="$here/session-1.0.0.lua"

# Checks that the build is 1.0.0's: the package it packs carries the version.
bash "$here/../../package/make-package.sh" cpack "$build" "$work/package" 1.0.0
root="$work/package/root"

mapfile -t slots < <(grep -v '^#' "$here/1.0.0-preset-slots.txt")
[ "${#slots[@]}" -eq 127 ] || fail "1.0.0-preset-slots.txt lists ${#slots[@]} slots, not 127"

export LV2_PATH="$root/usr/lib/lv2:$HOME/.lv2"
"$build/tests/hosts/tovi_lv2_preset_state" write "$HOME/.lv2/tovi-cues.lv2" Cues "${slots[@]}"

# Ardour lists a VST3 only once its scanner has described it in the cache,
# which names the plug-in's class.
vst3_folder="$root/usr/lib/vst3"
export VST3_PATH="$vst3_folder"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f \
    "$vst3_folder/Tovi LTC Generator.vst3" >scanner.log 2>&1 || { cat scanner.log; fail "the VST3 scanner failed"; }
class_id="$(sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$XDG_CACHE_HOME"/ardour7/vst/*.v3i)"
[ -n "$class_id" ] || fail "Ardour's VST3 cache names no class"
"$tools/tests/hosts/tovi_vst3_preset_state" wrap "$HOME/.lv2/tovi-cues.lv2/preset.ttl" "$class_id" cues.vstpreset

# The folder takes the session's name, as Ardour's New Session dialog names
# it: Ardour keeps the MIDI files in interchange/<folder name>/.
session="$work/ltc-1.0.0"
run_ardour make.log make "$session" "$vst3_folder"

# Ardour keeps a VST3's state as a VST3 preset in base 64, in the one <chunk>
# of the session file.
file="$session/ltc-1.0.0.ardour"
[ "$(grep -c '<chunk>' "$file")" -eq 1 ] || fail "the session file does not hold one VST3 state"
sed -i "s|<chunk>[^<]*</chunk>|<chunk>$(base64 -w 0 cues.vstpreset)</chunk>|" "$file"

run_ardour fill.log fill "$session" "$vst3_folder"
grep '^RESULT' fill.log

# What Ardour needs to open the session again: the session file, the MIDI
# regions' files and the LV2's saved state (the last one saved; the session
# file names its folder). Ardour makes the rest (caches, peaks, history,
# backups) again.
state_dir="$(sed -n 's/.*<lv2 .* state-dir="\([^"]*\)".*/\1/p' "$file")"
[ -n "$state_dir" ] || fail "the session file names no LV2 state"
rm -rf "$output"
mkdir -p "$output"
(cd "$session" && cp --parents ltc-1.0.0.ardour interchange/ltc-1.0.0/midifiles/*.mid plugins/*/"$state_dir"/*.ttl \
    "$output/")
(cd "$output" && find . -type f -print0 | sort -z | xargs -0 ls -l)
