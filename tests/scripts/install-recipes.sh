#!/usr/bin/env bash
# Runs the README's two install recipes ("Installing on Linux") as written,
# one after the other, with their prefixes and home folder moved into
# scratch folders, and checks that each puts everything where it belongs.
# They run in a copy of the sources, so that the build folders they make
# stand where the README has them without touching the user's own.
# Usage: install-recipes.sh SOURCE_FOLDER WORK_FOLDER
set -euo pipefail
source_folder="$1"
work="$2"

rm -rf "$work"
mkdir -p "$work/source" "$work/home" "$work/system"
tar -C "$source_folder" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$work/source" -xf -

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# The sh blocks of the section, one recipe each, continuation lines joined.
recipes="$(awk '
    /^### Installing on Linux/ { inside = 1; next }
    inside && /^##/ { inside = 0 }
    inside && /^```sh/ { block = 1; next }
    inside && /^```/ && block { block = 0; print "----"; next }
    inside && block { print }
' "$source_folder/README.md" | sed -e ':a' -e '/\\$/N; s/\\\n[[:space:]]*/ /; ta')"

[ "$(grep -c '^----$' <<<"$recipes")" -eq 2 ] || fail "the README should hold two install recipes:
$recipes"

# As a user types them, with sudo left out and /usr/local moved. The recipes
# compile the objects of the build under test once more: with the caller's
# compiler cache (scripts/build.sh uses it), they take them from there, and
# the second recipe from the first.
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}"
fi
export HOME="$work/home"
n=0
while IFS= read -r line; do
    if [ "$line" = "----" ]; then
        n=$((n + 1))
        continue
    fi
    command="${line//sudo /}"
    command="${command//\/usr\/local/$work/system}"
    echo "recipe $((n + 1)): $command"
    (cd "$work/source" && eval "$command") >"$work/recipe-$((n + 1)).log" 2>&1 ||
        { tail -n 30 "$work/recipe-$((n + 1)).log"; fail "recipe $((n + 1)) failed at: $line"; }
done <<<"$recipes"

expect_file()
{
    [ -f "$1" ] || fail "not installed: $1"
}

for prefix in "$work/system" "$HOME/.local"; do
    for file in bin/tovi-ltc-generator bin/tovi-ltc share/applications/tovi-ltc-generator.desktop \
        share/icons/hicolor/256x256/apps/tovi-ltc-generator.png; do
        expect_file "$prefix/$file"
    done
    [ "$("$prefix/bin/tovi-ltc" --version)" = "tovi-ltc 1.1.0" ] || fail "$prefix/bin/tovi-ltc does not run"
done

# For every user, the plug-ins go under the prefix; for one user, where hosts
# look in the home folder, and nowhere else.
expect_file "$work/system/lib/lv2/Tovi LTC Generator.lv2/manifest.ttl"
[ -d "$work/system/lib/vst3/Tovi LTC Generator.vst3/Contents" ] || fail "no VST3 bundle under the system prefix"
expect_file "$HOME/.lv2/Tovi LTC Generator.lv2/manifest.ttl"
[ -d "$HOME/.vst3/Tovi LTC Generator.vst3/Contents" ] || fail "no VST3 bundle in ~/.vst3"
[ ! -e "$HOME/.local/lib/vst3" ] && [ ! -e "$HOME/.local/lib/lv2" ] || fail "plug-ins under ~/.local/lib as well"
[ ! -e "$work/system/.vst3" ] || fail "the system install took the per-user plug-in folder"

# The system install's build folder kept nothing of the per-user one.
grep -q '^TOVI_VST3_INSTALL_DIR:STRING=lib/vst3$' "$work/source/build-system/CMakeCache.txt" ||
    fail "the system build folder does not install into lib/vst3"

echo "both install recipes put everything in its place"
rm -rf "$work"
