#!/usr/bin/env bash
# Checks the built LV2 bundle as LV2 hosts see it: lilv's lv2ls finds it,
# lv2info describes the plug-in and its ports (one MIDI input, two audio
# outputs forming the stereo group "LTC Output", no audio input), and the
# bundle's data, read with the RDF parser LV2 hosts use, declares the twelve
# parameters with their names, ranges and defaults.
#
# Usage: lv2-bundle-description.sh BUNDLE.lv2
set -euo pipefail

bundle="$1"
lv2_folder="$(dirname "$bundle")"
uri="urn:tovi-software:ltc-generator"
# The bundles that describe LV2 itself (package lv2-dev) give the classes their names.
export LV2_PATH="$lv2_folder:/usr/lib/lv2"

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_line()
{
    local text="$1" pattern="$2" what="$3"
    grep -qE "$pattern" <<<"$text" || fail "$what (no line matching '$pattern')"
}

# --- lv2ls
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
lv2ls --names | grep -qx "Tovi LTC Generator" || fail "lv2ls --names does not list Tovi LTC Generator"

# --- lv2info
info="$(lv2info "$uri")" || { echo "FAIL: lv2info cannot describe $uri" >&2; exit 1; }
expect_line "$info" "^[[:space:]]*Name:[[:space:]]+Tovi LTC Generator$" "name"
expect_line "$info" "^[[:space:]]*Class:[[:space:]]+Instrument Plugin$" "class"
expect_line "$info" "^[[:space:]]*Author:[[:space:]]+TOVI-SOFTWARE$" "author"

# One paragraph per port: counts the ports whose paragraph matches every
# pattern given.
ports()
{
    awk -v RS="" -v patterns="$*" '
        /^[[:space:]]*Port [0-9]+:/ {
            n = split (patterns, p, " "); all = 1
            for (i = 1; i <= n; i++) if ($0 !~ p[i]) all = 0
            count += all
        }
        END { print count + 0 }' <<<"$info"
}
[ "$(ports 'AudioPort')" -eq 2 ] || fail "lv2info shows $(ports 'AudioPort') audio ports, not 2"
[ "$(ports 'AudioPort' 'OutputPort')" -eq 2 ] || fail "the two audio ports are not both outputs"
[ "$(ports 'AudioPort' 'Symbol:[[:space:]]+audio_out_1' 'port-groups#left')" -eq 1 ] || fail "no left output audio_out_1"
[ "$(ports 'AudioPort' 'Symbol:[[:space:]]+audio_out_2' 'port-groups#right')" -eq 1 ] || fail "no right output audio_out_2"
[ "$(ports 'AtomPort' 'InputPort')" -eq 1 ] || fail "lv2info shows no single event input port"

# lilv's full description of the plug-in says what that input carries.
description="$(mktemp)"
trap 'rm -f "$description"' EXIT
lv2info -p "$description" "$uri" >/dev/null
awk -v RS="" '/lv2:InputPort/ && /atom#AtomPort/ && /midi#MidiEvent/ { found = 1 } END { exit ! found }' "$description" \
    || fail "the event input does not take MIDI events"

# --- the bundle's data: group and parameters
triples="$(for ttl in "$bundle"/*.ttl; do sordi "$ttl" "file://$bundle/"; done)"
subject() { echo "<$uri:$1>"; }
lv2core="http://lv2plug.in/ns/lv2core#"

expect_line "$triples" "^$(subject output_group_1) <${lv2core}name> \"LTC Output\" \.$" "output group name"
expect_line "$triples" "^<$uri> <http://lv2plug.in/ns/ext/port-groups#mainOutput> $(subject output_group_1) \.$" "main output"

writable="$(grep -c "^<$uri> <http://lv2plug.in/ns/ext/patch#writable> " <<<"$triples" || true)"
[ "$writable" -eq 12 ] || fail "the plug-in declares $writable writable parameters, not 12"

# id | name | minimum | maximum | default
while IFS='|' read -r id name minimum maximum default; do
    s="$(subject "$id")"
    expect_line "$triples" "^<$uri> <http://lv2plug.in/ns/ext/patch#writable> $s \.$" "$id writable"
    expect_line "$triples" "^$s <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <${lv2core}Parameter> \.$" "$id is a parameter"
    expect_line "$triples" "^$s <http://www.w3.org/2000/01/rdf-schema#label> \"$name\" \.$" "$id name"
    expect_line "$triples" "^$s <${lv2core}minimum> \"$minimum\"" "$id minimum"
    expect_line "$triples" "^$s <${lv2core}maximum> \"$maximum\"" "$id maximum"
    expect_line "$triples" "^$s <${lv2core}default> \"$default\"" "$id default"
done <<'TABLE'
HOURS|Point IN Hours|0|23|5
MINUTES|Point IN Minutes|0|59|0
SECONDS|Point IN Seconds|0|59|0
FRAMES|Point IN Frames|0|29|0
RUN|LTC Run|0|1|0
PRESET|Timecode Preset|0|127|0
RATE_EXPECT|Expected Host Sample Rate|0|2|0
FRAME_RATE|Frame Rate|0|5|2
LEVEL|Output Level|-40|0|-6.0206
USER_BITS|User Bits|0|2|0
MODE|Mode|0|1|0
STOPPED|While Stopped|0|1|0
TABLE

# Each choice's scale point carries the value the plug-in reads for it, in the
# parameter's own units, as hosts that list the choices send it.
scale_value()
{
    local node
    node="$(awk -v s="$(subject "$1")" -v p="<${lv2core}scalePoint>" '$1 == s && $2 == p { print $3 }' <<<"$triples" |
        while read -r n; do
            grep -qF "$n <http://www.w3.org/2000/01/rdf-schema#label> \"$2\" ." <<<"$triples" && echo "$n"
        done)"
    [ -n "$node" ] || return 0
    grep -F "$node <http://www.w3.org/1999/02/22-rdf-syntax-ns#value> " <<<"$triples" | sed -E 's/.*> "([^"]*)".*/\1/'
}
while IFS='|' read -r id label value; do
    actual="$(scale_value "$id" "$label")"
    [ "$actual" = "$value" ] || fail "$id's choice \"$label\" has the value '$actual', not $value"
done <<'TABLE'
RATE_EXPECT|AUTO|0
RATE_EXPECT|44.1 kHz|1
RATE_EXPECT|48 kHz|2
FRAME_RATE|23.976|0
FRAME_RATE|25|2
FRAME_RATE|29.97 DF|3
FRAME_RATE|30|5
USER_BITS|Fixed|1
USER_BITS|Date|2
MODE|Timeline|1
STOPPED|Still Frame|1
RUN|On|1
TABLE

if [ "$failures" -ne 0 ]; then
    echo "--- lv2info"
    echo "$info"
    exit 1
fi
echo "lv2ls lists $uri; lv2info shows MIDI in, two audio outputs; twelve parameters declared"
