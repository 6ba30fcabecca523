#!/usr/bin/env bash
# The package holds the binaries this build made, the ones the suite checks
# unstripped (tests/build): each installed program and plug-in module carries
# the GNU build ID of its build artefact, which stripping keeps.
#
# Usage: check-same-build.sh ROOT INSTALLED=ARTEFACT...
#   INSTALLED is a path under ROOT, ARTEFACT the file in the build folder.
set -euo pipefail

root="$1"
shift

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

build_id()
{
    local id
    id="$(readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')"
    [ -n "$id" ] || fail "$1 has no build ID"
    echo "$id"
}

[ $# -gt 0 ] || fail "no files named"

for pair in "$@"; do
    installed="$root/${pair%%=*}"
    artefact="${pair#*=}"
    [ -f "$installed" ] || fail "the package does not install ${pair%%=*}"
    [ -f "$artefact" ] || fail "no build artefact $artefact"
    [ "$(build_id "$installed")" = "$(build_id "$artefact")" ] \
        || fail "${pair%%=*} in the package is not $artefact of this build"
    echo "${pair%%=*}: $(build_id "$installed"), as built"
done
