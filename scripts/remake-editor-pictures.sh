#!/usr/bin/env bash
# Draws the editor's golden pictures (tests/editor/golden/) again from the
# current painting code and prints, picture by picture, what changed. Run it
# only when the window is meant to look different, and look at every changed
# picture against the layout before committing it: the editor tests compare
# the window with these pictures pixel for pixel.
# Usage: scripts/remake-editor-pictures.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

TOVI_BUILD_TARGET=tovi_editor_tests "$here/scripts/build.sh" "$build"
TOVI_REMAKE_GOLDEN_PICTURES=1 "$build/tests/editor/tovi_editor_tests" \
    --gtest_filter='EditorGoldenPictures*' --gtest_brief=1

if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    changed="$(git -C "$here" status --short -- tests/editor/golden)"
    if [ -n "$changed" ]; then
        echo "Changed in tests/editor/golden (compare with pictures in $build/tests/editor/pictures):"
        echo "$changed"
    else
        echo "No golden picture changed."
    fi
fi
