#!/usr/bin/env bash
# Runs what the package installs, from the root it was unpacked into: the
# file renderer (libltc decodes its output), the LV2 bundle as LV2 hosts find
# it, the menu entry with its icons, and the application itself.
#
# Usage: check-installed.sh ROOT CHECKER WORK_FOLDER VERSION
set -euo pipefail

root="$1"
checker="$2"
work="$3"
version="$4"
uri="urn:tovi-software:ltc-generator"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The file renderer: two seconds of LTC from 10:00:00:00, as float samples, so
# that the checker compares them exactly.
[[ " $("$root/usr/bin/tovi-ltc" --version) " == *" $version "* ]] || fail "tovi-ltc --version does not say $version"
"$root/usr/bin/tovi-ltc" render --start 10:00:00:00 --duration 00:00:02:00 --rate 48000 --channels 2 --bits 32f \
    -o render.wav >render.log 2>&1 || { cat render.log; fail "tovi-ltc render failed"; }
"$checker" render.wav 0-96000@10:00:00:00

# Its manual page covers every option its help names.
manual="$(zcat "$root/usr/share/man/man1/tovi-ltc.1.gz" | sed 's/\\-/-/g')"
for option in $("$root/usr/bin/tovi-ltc" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$manual" || fail "the manual page of tovi-ltc does not describe $option"
done
[ -f "$root/usr/share/man/man1/tovi-ltc-generator.1.gz" ] || fail "the application has no manual page"

# LV2 hosts find the plug-in in the installed bundle folder, and only there.
export LV2_PATH="$root/usr/lib/lv2"
[ "$(lv2ls)" = "$uri" ] || fail "lv2ls lists: $(lv2ls)"
lv2info "$uri" >lv2info.txt 2>&1 || { cat lv2info.txt; fail "lv2info failed"; }
grep -qx "[[:space:]]*Name:[[:space:]]*Tovi LTC Generator" lv2info.txt \
    || fail "lv2info gives another name: $(grep -m1 Name: lv2info.txt)"
grep -qx "[[:space:]]*Bundle:[[:space:]]*file://$root/usr/lib/lv2/Tovi%20LTC%20Generator.lv2/" lv2info.txt \
    || fail "lv2info finds the bundle elsewhere: $(grep Bundle: lv2info.txt)"

# The VST3 bundle holds its module where VST3 hosts look for it.
[ -f "$root/usr/lib/vst3/Tovi LTC Generator.vst3/Contents/x86_64-linux/Tovi LTC Generator.so" ] \
    || fail "the VST3 bundle holds no module for x86_64-linux"

# The menu entry is valid, starts the installed application and shows an
# installed icon.
entry="$root/usr/share/applications/tovi-ltc-generator.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the menu entry"
grep -qx 'Exec="/usr/bin/tovi-ltc-generator"' "$entry" || fail "the menu entry starts $(grep ^Exec= "$entry")"
[ -x "$root/usr/bin/tovi-ltc-generator" ] || fail "the application is not installed"
for size in 16 32 48 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/tovi-ltc-generator.png" ] || fail "no ${size} pixel icon"
done

# The installed application starts. With no display to open it runs without a
# window, says so, and SIGTERM ends it cleanly. It gets a home of its own, a
# display name Xlib cannot parse, and no sound card or JACK server of the
# machine's.
mkdir -p home
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY=":none" ALSA_CONFIG_PATH=/dev/null \
    JACK_NO_START_SERVER=1 "$root/usr/bin/tovi-ltc-generator" >app.log 2>&1 &
app=$!
for _ in $(seq 600); do
    grep -q "runs without a window" app.log && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
grep -q "runs without a window" app.log || { kill -KILL "$app" 2>/dev/null; cat app.log; fail "the application did not start"; }
kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || { cat app.log; fail "the application ended with $status on SIGTERM, not 0"; }

echo "installed files run from $root"
